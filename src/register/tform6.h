#pragma once

#include <QWidget>

class DBGrid;
class QLabel;
class QLineEdit;
class QPushButton;
class SqlMonitor;
class TDataModule2;

// "Поиск по ключевому слову в ФИО больного": the cases whose patient name contains a keyword.
class TForm6 : public QWidget
{
    Q_OBJECT
  public:
    explicit TForm6(TDataModule2 *dm, QWidget *parent = nullptr);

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
