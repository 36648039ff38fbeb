#pragma once

#include <QWidget>

class QLabel;

// " О программе": what the program is made with.
class TForm23 : public QWidget
{
    Q_OBJECT
  public:
    explicit TForm23(QWidget *parent = nullptr);

    QLabel *Label1;
    QLabel *Label2;
};
