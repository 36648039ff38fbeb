#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class Connection;

// The cases of a period counted per ISO 8601 week (weeks start on Monday;
// week 1 is the one with the year's first Thursday), every week of the period
// present, cases or none.
namespace EpidemicCurve
{

// The longest period a curve is counted for. No desk means more (a typed
// 1/1/0001-12/31/9999 is half a million weeks), and the weeks of a period
// are held, counted and drawn one by one.
constexpr int MaxYears = 100;
// Throws TbError, saying so, when the period from `from` to `to` (the day
// after its last) is longer than MaxYears years.
void checkPeriod(const QDate &from, const QDate &to);

// "2004-W03": the ISO year and week of `day`.
QString weekLabel(const QDate &day);
// The first day (the Monday) of every week from the one holding `first` to
// the one holding `last`, in order; throws as checkPeriod for a longer span.
QList<QDate> weekStarts(const QDate &first, const QDate &last);
// The labels of the same weeks.
QStringList weeksBetween(const QDate &first, const QDate &last);

// The days, in order, as a row of labels under a time axis reads them: day
// and month ("05.01"), the year too ("29.12.2008") at the first and wherever
// it is another than the label's before, and where the day and month alone
// would repeat a label already written.
QStringList dayLabels(const QList<QDate> &days);

struct Table {
    QStringList weeks;
    QList<QDate> starts; // the first day of each week
    // One row per week in each series; one series «Случаи» without the split,
    // else the leading diagnoses, then «прочие» if any case is left.
    QStringList series;
    QList<QList<int>> counts; // [series][week]
    int total() const;
};

// The cases with from <= дата_отравления < to (both days at midnight), by the
// database: one series, or split by the `top` diagnoses with the most cases
// of the period when `top` > 0. Throws on a failed statement, and as
// checkPeriod before anything is asked.
Table count(Connection *connection, const QDate &from, const QDate &to, int top);

// The table as a spreadsheet reads it: UTF-8 with a byte order mark, fields
// split by ';', a heading line, one line per week: its ISO label, its first
// day (dd.MM.yyyy), the cases of each series and, when split, their sum.
QByteArray csv(const Table &table);

// The period the window starts with: the last full calendar year of the cases
// (the latest year before the current one that has any), as from 1 January
// to 1 January of the next year; 1/1/2003-1/1/2004 when there is none.
std::pair<QDate, QDate> defaultPeriod(Connection *connection, const QDate &today);

} // namespace EpidemicCurve
