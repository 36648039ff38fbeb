#pragma once

#include <QWidget>

class DBGrid;
class QLabel;
class QLineEdit;
class QPushButton;
class SqlMonitor;
class TDataModule2;

// "Вывод по дате": the register's cases between two typed poisoning dates.
class TForm5 : public QWidget
{
    Q_OBJECT
  public:
    explicit TForm5(TDataModule2 *dm, QWidget *parent = nullptr);

    DBGrid *DBGrid1;
    QLineEdit *Edit1;
    QLabel *Label1;
    SqlMonitor *Memo1;
    QPushButton *Button1;
    QLineEdit *Edit2;
    QLabel *Label2;
    QLabel *Label3;
    QLabel *Label4; // «Найдено записей: N» after a search

  public slots:
    void Button1Click();

  private:
    TDataModule2 *m_dm;
};
