#pragma once

#include <QWidget>

class CCalendar;

// "Календарь": the month of the day the program started, that day selected.
class TForm22 : public QWidget
{
    Q_OBJECT
  public:
    explicit TForm22(QWidget *parent = nullptr);

    CCalendar *CCalendar1;
};
