#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class SqlMonitor;
class TDataModule2;

// "Форма задания даты для вывода диагнозов в отчёт": runs the cases between
// two typed dates into ADOQuery1, which the period report then prints.
class TForm14 : public QWidget
{
    Q_OBJECT
  public:
    explicit TForm14(TDataModule2 *dm, QWidget *parent = nullptr);

    QLabel *Label1;
    QLineEdit *Edit1;
    QLabel *Label2;
    QLineEdit *Edit2;
    QPushButton *Button1;
    SqlMonitor *Memo1;
    QLabel *Label3;
    QLabel *Label4; // «Найдено записей: N» after «Установить»

  public slots:
    void Button1Click();

  private:
    TDataModule2 *m_dm;
};
