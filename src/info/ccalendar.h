#pragma once

#include <QDate>
#include <QWidget>

// A month calendar: a grid of 7 columns and 7 rows, the header row of the
// locale's abbreviated weekday names from Monday, then the days of one month,
// the 1st in the first day row under its weekday. One day is selected, at
// first the date given (today by default); the user selects another day of
// the same month with the mouse or the arrow keys. There is no way to another
// month: the month is fixed when the calendar is made.
class CCalendar : public QWidget
{
    Q_OBJECT
  public:
    static constexpr int Columns = 7;
    static constexpr int Rows = 7; // the header row and six rows of days
    static constexpr QSize FixedSize{320, 120};

    struct Cell {
        int row = -1;
        int column = -1;
        bool operator==(const Cell &) const = default;
    };

    explicit CCalendar(QWidget *parent = nullptr);
    explicit CCalendar(const QDate &date, QWidget *parent = nullptr);

    // The selected day of the calendar's month.
    QDate date() const { return m_date; }

    // The day shown in a cell of rows 1 to 6, 0 for a blank cell or the header.
    int dayAt(int row, int column) const;
    // The cell of a day of the month.
    Cell cellOfDay(int day) const;
    // The cell's text as painted: a weekday name, a day number or nothing.
    QString cellText(int row, int column) const;
    // The cell's area without the grid lines; the cells share the width and
    // height, one pixel of grid line between neighbours.
    QRect cellRect(int row, int column) const;
    // The cell under a point, none (-1, -1) on a grid line or outside.
    Cell cellAt(const QPoint &pos) const;

    QSize sizeHint() const override { return FixedSize; }

  protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void changeEvent(QEvent *e) override;

  private:
    // The first pixel of each column (or row) and one past the last line.
    static int edge(int index, int count, int extent);
    int firstColumn() const; // of the 1st, 0 for Monday
    void select(int day);

    QDate m_date;
};
