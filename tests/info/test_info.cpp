// The month calendar and the three information windows, made directly: none
// of them reads the database.
#include "ccalendar.h"
#include "tform22.h"
#include "tform23.h"
#include "tform8.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QLabel>
#include <QtTest>

namespace
{

using Cell = CCalendar::Cell;

// Every day of the month, read back cell by cell in reading order.
QList<int> daysInReadingOrder(const CCalendar &c)
{
    QList<int> days;
    for (int row = 1; row < CCalendar::Rows; ++row)
        for (int column = 0; column < CCalendar::Columns; ++column)
            if (const int day = c.dayAt(row, column))
                days << day;
    return days;
}

int childIndex(const Cell &c)
{
    return c.row * CCalendar::Columns + c.column;
}

// The bounding box of the pixels of the colour in the area of the image.
QRect inkBox(const QImage &img, const QRect &area, QRgb ink)
{
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (img.pixel(x, y) == ink)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

Q_DECLARE_METATYPE(CCalendar::Cell)

namespace QTest
{
template <> char *toString(const CCalendar::Cell &c)
{
    return QTest::toString(QStringLiteral("row %1, column %2").arg(c.row).arg(c.column));
}
} // namespace QTest

class TestInfo : public QObject
{
    Q_OBJECT

  private slots:
    void init() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

    void monthLayout_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("firstColumn"); // of the 1st, in row 1
        QTest::addColumn<int>("days");
        QTest::addColumn<Cell>("last"); // the cell of the month's last day
        QTest::newRow("1st on a Monday") << QDate(2004, 3, 15) << 0 << 31 << Cell{5, 2};
        QTest::newRow("1st on a Sunday, leap February") << QDate(2004, 2, 10) << 6 << 29 << Cell{5, 6};
        QTest::newRow("February 1900, no leap year") << QDate(1900, 2, 1) << 3 << 28 << Cell{5, 2};
        QTest::newRow("February 2000, a leap year") << QDate(2000, 2, 29) << 1 << 29 << Cell{5, 1};
        QTest::newRow("31 days from a Saturday: six rows") << QDate(2026, 8, 31) << 5 << 31 << Cell{6, 0};
        QTest::newRow("31 days from a Sunday") << QDate(2015, 3, 1) << 6 << 31 << Cell{6, 1};
    }

    void monthLayout()
    {
        QFETCH(QDate, date);
        QFETCH(int, firstColumn);
        QFETCH(int, days);
        QFETCH(Cell, last);
        const CCalendar c(date);
        QCOMPARE(c.date(), date);
        QCOMPARE(c.cellOfDay(1), (Cell{1, firstColumn}));
        QCOMPARE(c.dayAt(1, firstColumn), 1);
        QCOMPARE(c.cellOfDay(days), last);
        QCOMPARE(c.dayAt(last.row, last.column), days);
        // The days follow each other from the 1st, row by row, and only
        // those of the month are shown.
        QList<int> expected;
        for (int d = 1; d <= days; ++d)
            expected << d;
        QCOMPARE(daysInReadingOrder(c), expected);
        for (int column = 0; column < firstColumn; ++column)
            QVERIFY(c.cellText(1, column).isEmpty());
        QCOMPARE(c.cellText(last.row, last.column), QString::number(days));
        for (int column = last.column + 1; column < CCalendar::Columns; ++column)
            QVERIFY(c.cellText(last.row, column).isEmpty());
        if (firstColumn == 6) // the 1st alone in its row, the 2nd opens the next
            QCOMPARE(c.cellOfDay(2), (Cell{2, 0}));
        // The day given is the one selected.
        QAccessibleInterface *cell = QAccessible::queryAccessibleInterface(const_cast<CCalendar *>(&c))
                                         ->child(childIndex(c.cellOfDay(date.day())));
        QVERIFY(cell->state().selected);
    }

    void headerFromMonday_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("Russian") << QLocale(QLocale::Russian, QLocale::Russia)
                                 << QStringList{"пн", "вт", "ср", "чт", "пт", "сб", "вс"};
        // A locale whose weeks start on Sunday still gets Monday first.
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates)
                                 << QStringList{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    }

    void headerFromMonday()
    {
        QFETCH(QLocale, locale);
        QFETCH(QStringList, names);
        QLocale::setDefault(locale);
        const CCalendar c(QDate(2004, 2, 1));
        QStringList header;
        for (int column = 0; column < CCalendar::Columns; ++column)
            header << c.cellText(0, column);
        QCOMPARE(header, names);
    }

    // Seven equal columns and rows over 320 x 120, a 1-pixel line between
    // neighbours and none at the edges.
    void cellGeometry()
    {
        const CCalendar c(QDate(2004, 2, 1));
        QCOMPARE(c.size(), QSize(320, 120));
        for (int i = 0; i < CCalendar::Columns; ++i) {
            const QRect first = c.cellRect(0, i), prev = c.cellRect(0, i ? i - 1 : 0);
            QCOMPARE(c.cellRect(6, i).left(), first.left());
            if (i == 0)
                QCOMPARE(first.left(), 0);
            else
                QCOMPARE(first.left(), prev.right() + 2);
            QVERIFY2(qAbs(first.width() - 320 / 7) <= 1, qPrintable(QString::number(first.width())));
        }
        QCOMPARE(c.cellRect(0, 6).right(), 319);
        for (int i = 0; i < CCalendar::Rows; ++i) {
            const QRect first = c.cellRect(i, 0), prev = c.cellRect(i ? i - 1 : 0, 0);
            QCOMPARE(c.cellRect(i, 6).top(), first.top());
            if (i == 0)
                QCOMPARE(first.top(), 0);
            else
                QCOMPARE(first.top(), prev.bottom() + 2);
            QVERIFY2(qAbs(first.height() - 120 / 7) <= 1, qPrintable(QString::number(first.height())));
        }
        QCOMPARE(c.cellRect(6, 0).bottom(), 119);
        // A point on a line is in no cell; one inside a cell is in it.
        QCOMPARE(c.cellAt(QPoint(c.cellRect(2, 3).right() + 1, c.cellRect(2, 3).center().y())), Cell());
        QCOMPARE(c.cellAt(c.cellRect(2, 3).center()), (Cell{2, 3}));
    }

    // As painted: grid lines of one pixel, texts centred in their cells.
    void rendering()
    {
        CCalendar c(QDate(2004, 2, 1));
        QPalette pal = c.palette();
        pal.setColor(QPalette::Mid, Qt::black);
        pal.setColor(QPalette::Base, Qt::white);
        pal.setColor(QPalette::Button, Qt::lightGray);
        pal.setColor(QPalette::Text, Qt::blue);
        pal.setColor(QPalette::ButtonText, Qt::darkGreen);
        c.setPalette(pal);
        QFont f = c.font();
        // Small and sharp, so that a text off the centre leaves room to show it.
        f.setStyleStrategy(QFont::NoAntialias);
        f.setPixelSize(8);
        c.setFont(f);
        const QImage img = c.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(img.size(), QSize(320, 120));
        const QRgb line = QColor(Qt::black).rgb();
        // Between the cells of row 3 and column 2: exactly one line pixel.
        const QRect cell = c.cellRect(3, 2);
        const int y = cell.top() + 1, x = cell.left() + 1;
        QCOMPARE(img.pixel(cell.right() + 1, y), line);
        QVERIFY(img.pixel(cell.right(), y) != line);
        QVERIFY(img.pixel(cell.right() + 2, y) != line);
        QCOMPARE(img.pixel(x, cell.bottom() + 1), line);
        QVERIFY(img.pixel(x, cell.bottom()) != line);
        QVERIFY(img.pixel(x, cell.bottom() + 2) != line);
        // No line along the control's outer edge.
        QVERIFY(img.pixel(0, y) != line);
        QVERIFY(img.pixel(319, y) != line);
        QVERIFY(img.pixel(x, 0) != line);
        QVERIFY(img.pixel(x, 119) != line);
        // A day's number and a weekday's name sit in the middle of their
        // cells; the digits, without ascenders or descenders, also show it
        // from top to bottom.
        struct Ink {
            Cell at;
            QRgb colour;
            bool vertical;
        };
        for (const Ink &t : {Ink{c.cellOfDay(18), QColor(Qt::blue).rgb(), true},
                             Ink{Cell{0, 3}, QColor(Qt::darkGreen).rgb(), false}}) {
            const QRect r = c.cellRect(t.at.row, t.at.column);
            const QRect box = inkBox(img, r, t.colour);
            const QString text = c.cellText(t.at.row, t.at.column);
            QVERIFY2(!box.isEmpty(), qPrintable(text));
            const QPointF off = QRectF(box).center() - QRectF(r).center();
            QVERIFY2(
                qAbs(off.x()) <= 1.5 && (!t.vertical || qAbs(off.y()) <= 1.5),
                qPrintable(
                    QStringLiteral("%1 is off the centre by %2, %3").arg(text).arg(off.x()).arg(off.y())));
        }
    }

    void mouseSelects()
    {
        CCalendar c(QDate(2004, 2, 10));
        const auto click = [&c](const Cell &at) {
            QTest::mouseClick(&c, Qt::LeftButton, {}, c.cellRect(at.row, at.column).center());
        };
        click(c.cellOfDay(1));
        QCOMPARE(c.date(), QDate(2004, 2, 1));
        click(c.cellOfDay(25));
        QCOMPARE(c.date(), QDate(2004, 2, 25));
        // Blank cells before the 1st and after the 29th, the header and a
        // grid line leave the day selected.
        for (const Cell blank : {Cell{1, 0}, Cell{1, 5}, Cell{6, 0}, Cell{6, 6}, Cell{0, 2}}) {
            click(blank);
            QCOMPARE(c.date(), QDate(2004, 2, 25));
        }
        const QRect sixteenth = c.cellRect(c.cellOfDay(16).row, c.cellOfDay(16).column);
        QTest::mouseClick(&c, Qt::LeftButton, {}, QPoint(sixteenth.right() + 1, sixteenth.center().y()));
        QCOMPARE(c.date(), QDate(2004, 2, 25));
        // Only one cell is selected.
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&c);
        int selected = 0;
        for (int i = 0; i < iface->childCount(); ++i)
            selected += iface->child(i)->state().selected;
        QCOMPARE(selected, 1);
        QVERIFY(iface->child(childIndex(c.cellOfDay(25)))->state().selected);
    }

    void keysSelect_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("day");
        // February 2004: the 1st on a Sunday, 29 days.
        const QDate feb1(2004, 2, 1), feb29(2004, 2, 29);
        QTest::newRow("right inside a row") << QDate(2004, 2, 10) << int(Qt::Key_Right) << 11;
        QTest::newRow("left inside a row") << QDate(2004, 2, 10) << int(Qt::Key_Left) << 9;
        QTest::newRow("up a week") << QDate(2004, 2, 10) << int(Qt::Key_Up) << 3;
        QTest::newRow("down a week") << QDate(2004, 2, 10) << int(Qt::Key_Down) << 17;
        QTest::newRow("right from the end of a row") << feb1 << int(Qt::Key_Right) << 2;
        QTest::newRow("left from the start of a row") << QDate(2004, 2, 2) << int(Qt::Key_Left) << 1;
        QTest::newRow("left on the 1st stays") << feb1 << int(Qt::Key_Left) << 1;
        QTest::newRow("up on the 1st stays") << feb1 << int(Qt::Key_Up) << 1;
        QTest::newRow("up from the first week stays") << QDate(2004, 2, 6) << int(Qt::Key_Up) << 6;
        QTest::newRow("down on the 1st") << feb1 << int(Qt::Key_Down) << 8;
        QTest::newRow("right on the last day stays") << feb29 << int(Qt::Key_Right) << 29;
        QTest::newRow("down on the last day stays") << feb29 << int(Qt::Key_Down) << 29;
        QTest::newRow("down to the last day") << QDate(2004, 2, 22) << int(Qt::Key_Down) << 29;
        QTest::newRow("down past the last day stays") << QDate(2004, 2, 23) << int(Qt::Key_Down) << 23;
        QTest::newRow("down into the sixth row") << QDate(2026, 8, 24) << int(Qt::Key_Down) << 31;
    }

    void keysSelect()
    {
        QFETCH(QDate, from);
        QFETCH(int, key);
        QFETCH(int, day);
        CCalendar c(from);
        QTest::keyClick(&c, Qt::Key(key));
        QCOMPARE(c.date(), QDate(from.year(), from.month(), day));
    }

    // A screen reader reads the calendar as a table of its cells: the month
    // in its name, the day of each cell and which one is selected.
    void accessibleCells()
    {
        CCalendar calendar(QDate(2004, 2, 10));
        CCalendar *c = &calendar;
        c->show();
        QVERIFY(QTest::qWaitForWindowExposed(c));
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(c);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Table);
        QCOMPARE(iface->text(QAccessible::Name), QString("февраль 2004"));
        QCOMPARE(iface->childCount(), 49);

        QAccessibleInterface *monday = iface->child(0);
        QCOMPARE(monday->role(), QAccessible::ColumnHeader);
        QCOMPARE(monday->text(QAccessible::Name), QString("пн"));
        QCOMPARE(monday->text(QAccessible::Description), QString("понедельник"));
        QCOMPARE(monday->parent(), iface);
        QCOMPARE(iface->indexOfChild(monday), 0);

        QAccessibleInterface *first = iface->child(childIndex({1, 6}));
        QCOMPARE(first->role(), QAccessible::Cell);
        QCOMPARE(first->text(QAccessible::Name), QString("1"));
        QVERIFY(first->state().selectable && !first->state().selected);
        QAccessibleInterface *blank = iface->child(childIndex({1, 0}));
        QCOMPARE(blank->text(QAccessible::Name), QString());
        QVERIFY(!blank->state().selectable);
        QAccessibleInterface *tenth = iface->child(childIndex(c->cellOfDay(10)));
        QCOMPARE(tenth->text(QAccessible::Name), QString("10"));
        QVERIFY(tenth->state().selected);
        QCOMPARE(iface->child(childIndex(c->cellOfDay(10))), tenth); // the same interface each time
        // Where the cell is on the screen, and the cell under a point.
        const QRect r = c->cellRect(c->cellOfDay(10).row, c->cellOfDay(10).column);
        QCOMPARE(tenth->rect(), QRect(c->mapToGlobal(r.topLeft()), r.size()));
        const QPoint inside = c->mapToGlobal(r.center());
        QCOMPARE(iface->childAt(inside.x(), inside.y()), tenth);

        // Focused, the selected cell is the focus.
        c->activateWindow();
        c->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(c));
        QTRY_VERIFY(c->hasFocus());
        QCOMPARE(iface->focusChild(), tenth);
        QVERIFY(tenth->state().focused);
        // Moving with the keys moves the focus with the selection.
        QTest::keyClick(c, Qt::Key_Right);
        QAccessibleInterface *eleventh = iface->child(childIndex(c->cellOfDay(11)));
        QVERIFY(eleventh->state().selected && eleventh->state().focused);
        QVERIFY(!tenth->state().selected && !tenth->state().focused);
        QCOMPARE(iface->focusChild(), eleventh);
    }

    // As a table a screen reader moves through by rows and columns: the six
    // rows of days under the seven weekday headings, each cell knowing its
    // row, column and heading, the selected day the table's selected cell,
    // also after a move with the keys.
    void accessibleTable()
    {
        CCalendar calendar(QDate(2004, 2, 10)); // the 1st on a Sunday, 29 days
        CCalendar *c = &calendar;
        c->show();
        QVERIFY(QTest::qWaitForWindowExposed(c));
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(c);
        QVERIFY(iface);
        QAccessibleTableInterface *table = iface->tableInterface();
        QVERIFY(table);
        QCOMPARE(table->rowCount(), 6);
        QCOMPARE(table->columnCount(), 7);
        const QStringList weekdays{"понедельник", "вторник", "среда",      "четверг",
                                   "пятница",     "суббота", "воскресенье"};
        const QStringList headings{"пн", "вт", "ср", "чт", "пт", "сб", "вс"};
        for (int column = 0; column < 7; ++column)
            QCOMPARE(table->columnDescription(column), weekdays[column]);
        // Every cell of the table is the calendar's cell below its heading.
        for (int row = 0; row < 6; ++row) {
            for (int column = 0; column < 7; ++column) {
                QAccessibleInterface *cell = table->cellAt(row, column);
                QVERIFY(cell);
                QCOMPARE(cell->role(), QAccessible::Cell);
                QCOMPARE(cell, iface->child(childIndex({row + 1, column})));
                QCOMPARE(cell->text(QAccessible::Name), c->cellText(row + 1, column));
                QAccessibleTableCellInterface *at = cell->tableCellInterface();
                QVERIFY(at);
                QCOMPARE(at->rowIndex(), row);
                QCOMPARE(at->columnIndex(), column);
                QCOMPARE(at->rowExtent(), 1);
                QCOMPARE(at->columnExtent(), 1);
                QCOMPARE(at->table(), iface);
                const QList<QAccessibleInterface *> heading = at->columnHeaderCells();
                QCOMPARE(heading.size(), 1);
                QCOMPARE(heading.first()->role(), QAccessible::ColumnHeader);
                QCOMPARE(heading.first()->text(QAccessible::Name), headings[column]);
                QVERIFY(at->rowHeaderCells().isEmpty());
                QCOMPARE(at->isSelected(), c->dayAt(row + 1, column) == 10);
            }
        }
        QCOMPARE(table->cellAt(0, 6)->text(QAccessible::Name), QString("1"));
        QCOMPARE(table->cellAt(4, 6)->text(QAccessible::Name), QString("29"));
        QCOMPARE(table->cellAt(0, 0)->text(QAccessible::Name), QString());
        for (const Cell outside : {Cell{6, 0}, Cell{-1, 0}, Cell{0, 7}, Cell{0, -1}})
            QVERIFY(!table->cellAt(outside.row, outside.column));
        // The headings are no cells of the rows.
        QVERIFY(!iface->child(0)->tableCellInterface());

        QCOMPARE(table->selectedCellCount(), 1);
        QCOMPARE(table->selectedCells(), QList<QAccessibleInterface *>{table->cellAt(2, 1)});
        QCOMPARE(table->selectedRowCount() + table->selectedColumnCount(), 0);

        // A day picked with the keys is the selected cell. (What the screen
        // reader is told on the way does not reach a test: the offscreen
        // platform has no accessibility of its own, so QAccessible stays
        // inactive, setActive(true) or not, and passes no event on.)
        c->setFocus();
        QTest::keyClick(c, Qt::Key_Right);
        QTest::keyClick(c, Qt::Key_Down);
        QCOMPARE(c->date(), QDate(2004, 2, 18));
        QAccessibleInterface *eighteenth = table->cellAt(3, 2);
        QCOMPARE(eighteenth->text(QAccessible::Name), QString("18"));
        QCOMPARE(table->selectedCells(), QList<QAccessibleInterface *>{eighteenth});
        QVERIFY(eighteenth->tableCellInterface()->isSelected());
        QVERIFY(!table->cellAt(2, 1)->tableCellInterface()->isSelected());
        QVERIFY(!table->cellAt(2, 2)->tableCellInterface()->isSelected());
    }

    // The calendar's day is the start-up's, in the window's right part, and
    // showing the window again does not bring it up to date.
    void calendarWindow()
    {
        const QDate before = QDate::currentDate();
        TForm22 form;
        const QDate after = QDate::currentDate();
        QCOMPARE(form.windowTitle(), QString("Календарь"));
        QVERIFY(!form.isVisible());
        QVERIFY(form.CCalendar1->date() == before || form.CCalendar1->date() == after);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.CCalendar1->size(), QSize(320, 120));
        const QRect area = form.CCalendar1->geometry();
        QVERIFY(form.rect().contains(area));
        QVERIFY2(area.left() > form.width() - area.right(), "the calendar is not in the right part");

        QTest::mouseClick(
            form.CCalendar1, Qt::LeftButton, {},
            form.CCalendar1->cellRect(form.CCalendar1->cellOfDay(1).row, form.CCalendar1->cellOfDay(1).column)
                .center());
        const QDate picked = form.CCalendar1->date();
        QCOMPARE(picked.day(), 1);
        form.close();
        form.show();
        QCOMPARE(form.CCalendar1->date(), picked);
    }

    void programWindow()
    {
        TForm23 form;
        QCOMPARE(form.windowTitle(), QString(" О программе"));
        QCOMPARE(form.Label1->text(), QString("Разработано на C++ с Qt 6"));
        QCOMPARE(form.Label2->text(), QString("Доступ к данным  ADO "));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // One line under the other.
        QVERIFY(form.Label2->geometry().top() > form.Label1->geometry().bottom());
    }

    void authorWindow()
    {
        TForm8 form;
        QCOMPARE(form.windowTitle(), QString("О авторе"));
        QCOMPARE(form.Label1->text(), QString("Версия программы  2.0  от  15.02..04"));
        QCOMPARE(form.Label2->text(), QString("Разработка:"));
        QCOMPARE(form.Label3->text(), QString("проект toxbase"));
        QCOMPARE(form.Label4->text(), QString("для токсикологического отдела службы санитарного надзора"));
        QCOMPARE(form.Label5->text(), QString("Электронная почта: toxbase@example.org"));
        QCOMPARE(form.Label6->text(), QString("Сайт: https://toxbase.example.org"));
        QCOMPARE(form.Label7->text(), QString("Замечания и ошибки: https://toxbase.example.org/issues"));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        // Seven texts in six rows right of the picture, two side by side in
        // the second row.
        const QList<QList<QLabel *>> rows = {{form.Label1}, {form.Label2, form.Label3},
                                             {form.Label4}, {form.Label5},
                                             {form.Label6}, {form.Label7}};
        int bottom = -1;
        for (const QList<QLabel *> &row : rows) {
            const QRect first = row.first()->geometry();
            QVERIFY2(first.top() > bottom, qPrintable(row.first()->text()));
            QVERIFY2(first.left() > form.Image1->geometry().right(), qPrintable(row.first()->text()));
            QVERIFY(first.width() >= row.first()->sizeHint().width());
            for (QLabel *other : row.mid(1)) {
                QCOMPARE(other->geometry().top(), first.top());
                QVERIFY(other->geometry().left() > first.right());
            }
            bottom = first.bottom();
        }
    }

    // The 100 x 100 picture in its 97 x 97 area, unscaled from the top left:
    // three pixels are cut at the right and at the bottom.
    void authorPicture()
    {
        TForm8 form;
        const QImage picture = TForm8::picture();
        QCOMPARE(picture.size(), QSize(100, 100));
        QCOMPARE(form.Image1->pixmap().size(), QSize(100, 100));
        QCOMPARE(form.Image1->size(), QSize(97, 97));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.Image1->size(), QSize(97, 97));
        const QImage shown = form.Image1->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.size(), QSize(97, 97));
        QCOMPARE(shown, picture.copy(0, 0, 97, 97).convertToFormat(QImage::Format_RGB32));
    }
};

QTEST_MAIN(TestInfo)
#include "test_info.moc"
