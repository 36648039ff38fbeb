#pragma once

#include <QWidget>

class DBGrid;
class QLabel;
class QLineEdit;
class QPushButton;
class SqlMonitor;
class TDataModule2;

// The cases whose unit (часть, subdivision, medical institution) contains a keyword.
class TForm7 : public QWidget
{
    Q_OBJECT
  public:
    explicit TForm7(TDataModule2 *dm, QWidget *parent = nullptr);

    DBGrid *DBGrid1;
    SqlMonitor *Memo1;
    QLabel *Label1;
    QLineEdit *Edit1;
    QPushButton *Button1;
    QLabel *Label2; // «Найдено записей: N» after a search

  public slots:
    void Button1Click();

  private:
    TDataModule2 *m_dm;
};
