#pragma once

#include <QDateTime>
#include <QtTest>

// Dates as other programs store them in a DATETIME column, one without
// seconds among them (the SQLite driver's own conversion reads past its
// buffer on that form), with the moments they stand for. Adds the columns
// "stored" and "read" and a row for each.
inline void addStoredDateRows()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QDateTime>("read");
    const QDate day(2005, 6, 30);
    QTest::newRow("without seconds") << "2005-06-30 10:30" << QDateTime(day, QTime(10, 30));
    QTest::newRow("with seconds") << "2005-06-30 10:30:15" << QDateTime(day, QTime(10, 30, 15));
    QTest::newRow("with milliseconds")
        << "2005-06-30 10:30:15.250" << QDateTime(day, QTime(10, 30, 15, 250));
    QTest::newRow("with a T") << "2005-06-30T10:30" << QDateTime(day, QTime(10, 30));
    QTest::newRow("day only") << "2005-06-30" << QDateTime(day, QTime(0, 0));
}
