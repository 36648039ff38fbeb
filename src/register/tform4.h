#pragma once

#include <QWidget>

class DBGrid;
class QLabel;
class QLineEdit;
class QPushButton;
class SqlMonitor;
class TDataModule2;

// "Поиск поключевому слову в диагнозе": the cases whose diagnosis contains a keyword.
class TForm4 : public QWidget
{
    Q_OBJECT
  public:
    explicit TForm4(TDataModule2 *dm, QWidget *parent = nullptr);

    DBGrid *DBGrid1;
    QLabel *Label1;
    QLineEdit *Edit1;
    SqlMonitor *Memo1;
    QPushButton *Button1;
    QLabel *Label2; // «Найдено записей: N» after a search

  public slots:
    void Button1Click();

  private:
    TDataModule2 *m_dm;
};
