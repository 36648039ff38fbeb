#pragma once

#include "windowaccess.h"

#include <QWidget>

class DBEdit;
class DBGrid;
class DBMemo;
class DBNavigator;
class QLabel;
class QPushButton;
class TDataModule2;

// "Исследование воздуха в рабочей зоне": the air research records and the
// general part of the current one; the per-substance counts are in Form11.
class TForm10 : public QWidget
{
    Q_OBJECT
  public:
    TForm10(TDataModule2 *dm, WindowAccess windows, QWidget *parent = nullptr);

    DBGrid *DBGrid1;
    QLabel *Label1;
    DBMemo *DBMemo1;
    DBEdit *DBEdit1;
    DBEdit *DBEdit2;
    DBEdit *DBEdit3;
    DBEdit *DBEdit4;
    DBEdit *DBEdit5;
    DBEdit *DBEdit6;
    DBEdit *DBEdit7;
    DBEdit *DBEdit8;
    DBEdit *DBEdit9;
    DBEdit *DBEdit10;
    DBEdit *DBEdit11;
    QLabel *Label2;
    QLabel *Label3;
    QLabel *Label4;
    QLabel *Label5;
    QLabel *Label6;
    QLabel *Label7;
    QLabel *Label8;
    QLabel *Label9;
    QLabel *Label10;
    QLabel *Label11;
    QLabel *Label12;
    QLabel *Panel1;
    DBGrid *DBGrid2;
    DBNavigator *DBNavigator2;
    QPushButton *Button1;
    DBNavigator *DBNavigator1;

  public slots:
    void Button1Click();

  private:
    WindowAccess m_windows;
};
