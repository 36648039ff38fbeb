#pragma once

#include <QWidget>

class DBEdit;
class DBNavigator;
class QFrame;
class QLabel;
class TDataModule2;

// "По химическим веществам": the samples taken per substance for the air
// research record that Form10 stands on, and how many exceeded the limit.
class TForm11 : public QWidget
{
    Q_OBJECT
  public:
    explicit TForm11(TDataModule2 *dm, QWidget *parent = nullptr);

    DBEdit *DBEdit1;
    DBEdit *DBEdit2;
    DBEdit *DBEdit3;
    DBEdit *DBEdit4;
    DBEdit *DBEdit5;
    DBEdit *DBEdit6;
    DBEdit *DBEdit7;
    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;
    QLabel *Label4;
    QLabel *Label5;
    QLabel *Label6;
    QLabel *Label7;
    QLabel *Label8;
    QFrame *Panel1;
    DBEdit *DBEdit8;
    DBEdit *DBEdit9;
    DBEdit *DBEdit10;
    DBEdit *DBEdit11;
    DBEdit *DBEdit12;
    DBEdit *DBEdit13;
    DBEdit *DBEdit14;
    QLabel *Label9;
    QLabel *Label10;
    QLabel *Label11;
    QLabel *Label12;
    QLabel *Label13;
    QLabel *Label14;
    QLabel *Label15;
    DBNavigator *DBNavigator1;
};
