#pragma once

#include "errors.h"

#include <QDate>
#include <QString>
#include <optional>

class Dataset;
class QPlainTextEdit;

// A typed date that is no calendar date in either typed form. Nothing has been
// built or run when it is thrown.
class InvalidDateError : public TbError
{
  public:
    InvalidDateError(const QString &which, const QString &typed, const QString &reason);
    const QString &which() const noexcept { return m_which; }
    const QString &typed() const noexcept { return m_typed; }

  private:
    QString m_which;
    QString m_typed;
};

// How every query window builds its statement, shows it in its SQL monitor
// and runs the monitor's text into one of the data module's queries.
namespace QueryRunner
{

// The names the windows give their two dates in messages.
inline const QString StartDate = QStringLiteral("Начальная дата");
inline const QString EndDate = QStringLiteral("Конечная дата");

// How a date may be typed, for messages and hints: month first with
// slashes, as the windows' own texts have it, or day first with dots, as
// the grids and editors show dates.
inline const QString DateFormsHint =
    QStringLiteral("Дата вводится как ММ/ДД/ГГГГ (12/01/2026) или ДД.ММ.ГГГГ (01.12.2026)");

// A typed date: month/day/year with slashes ("1/12/2004" is 12 January
// 2004) or day.month.year with dots ("01.12.2026" is 1 December 2026). One
// or two digits of month and of day, four of year, blanks around allowed;
// the separator decides the order, and one date uses one separator.
// Throws InvalidDateError naming `which` and the typed text.
QDate parseTypedDate(const QString &which, const QString &typed);
// The date as the desk types it into a window: "1/12/2004".
QString typedDate(const QDate &date);

// The date as the statements write it: #m/d/yyyy#.
QString dateLiteral(const QDate &date);

// The rows of T (of акты) dated strictly between the two typed dates. Both
// dates are checked before anything is built; a bad one throws.
QString PoisoningDateRangeStatement(const QString &start, const QString &end);
QString ActsDateRangeStatement(const QString &start, const QString &end);

// The rows of T whose `field` contains `keyword`. The keyword goes into the
// pattern with its single quotes doubled and nothing else touched, so % and _
// stay wildcards. `field` is fixed by the window, never typed.
QString KeywordStatement(const QString &field, const QString &keyword);

// The monitor's whole text, lines joined by plain line breaks ('\n'), exactly
// as shown; a line separator in it is a line break too.
QString monitorText(const QPlainTextEdit *memo);

// With a statement: shows it in the monitor first. Then closes `target`,
// makes the monitor's text its only statement line and opens it. A failure to
// open propagates; the monitor and the closed query then hold that statement.
// A text the monitor could not show as it is, or the driver could not take as
// it is (not valid Unicode; on SQLite, characters beyond the Basic
// Multilingual Plane), is refused with a TbError before anything changes.
// A statement that reached the database goes into the connection's history
// with the monitor's window caption, and its rows or the error it failed with.
void RunThroughMonitor(QPlainTextEdit *memo, Dataset *target,
                       const std::optional<QString> &statement = std::nullopt);

// Walks the open dataset from its first row to its end and returns how many
// rows it passed, as text. The dataset is left at its end (its last row).
QString CountRows(Dataset *dataset);

} // namespace QueryRunner
