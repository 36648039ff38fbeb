#include "epidemiccurve.h"

#include "connection.h"
#include "errors.h"
#include "gridexport.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <numeric>

namespace
{

bool isPostgres(const Connection *c)
{
    return c->dialect().name() == QLatin1String("PostgreSQL");
}

// The statement's parameter for a day at midnight, as the column compares.
QString boundMoment(const Connection *c)
{
    return isPostgres(c) ? QStringLiteral("CAST(? AS timestamp)") : QStringLiteral("?");
}

QDate dayOf(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate();
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

qlonglong single(Connection *c, const QString &sql, const QVariantList &binds)
{
    QSqlQuery q = c->select(sql, binds);
    return q.next() ? q.value(0).toLongLong() : 0;
}

// Whether an index of the SQLite file starts with the poisoning date and
// holds the diagnosis next.
bool dateIndexHasDiagnosis(Connection *c)
{
    return single(c,
                  QStringLiteral("SELECT COUNT(*) FROM sqlite_master AS m, pragma_index_info(m.name) AS a, "
                                 "pragma_index_info(m.name) AS b WHERE m.type = 'index' AND m.tbl_name = 'T' "
                                 "AND a.seqno = 0 AND a.name = 'дата_отравления' AND b.seqno = 1 "
                                 "AND b.name = 'Код_болезни'"),
                  {}) > 0;
}

// The cases of each week of the period by diagnosis, as they are read.
// Diagnosis codes are nearly always whole numbers and are told apart as such;
// any other text keeps its own entry. Each diagnosis keeps only the weeks it
// has cases in: a long period of many diagnoses needs no row of every week
// for each of them, only for those drawn.
class Tally
{
  public:
    Tally(const QDate &from, int weeks) : m_firstMonday(from.addDays(1 - from.dayOfWeek())), m_weeks(weeks) {}

    // The week of `day`, or -1 outside the period (a case inside it is never).
    int week(const QDate &day) const
    {
        const qint64 at = day.isValid() ? m_firstMonday.daysTo(day) / 7 : -1;
        return at < 0 || at >= m_weeks ? -1 : int(at);
    }

    // `n` cases of diagnosis `code` (empty for none) in week `at` (>= 0).
    void add(int at, QStringView code, int n)
    {
        int row = m_none;
        if (!code.isEmpty()) {
            bool whole = false;
            const qlonglong number = code.toLongLong(&whole);
            row = whole ? m_byNumber.value(number, -1) : m_byText.value(code.toString(), -1);
            if (row < 0) {
                row = int(codes.size());
                codes << code.toString();
                m_rows.append(Row{});
                if (whole)
                    m_byNumber.insert(number, row);
                else
                    m_byText.insert(codes.last(), row);
            }
        } else if (row < 0) {
            m_none = row = int(codes.size());
            codes << QString();
            m_rows.append(Row{});
        }
        Row &r = m_rows[row];
        r.total += n;
        // The days of a week mostly come one after another.
        if (!r.weeks.isEmpty() && r.weeks.last().first == at)
            r.weeks.last().second += n;
        else
            r.weeks.append({at, n});
    }

    int total(int row) const { return m_rows[row].total; }
    // Adds the cases of `row` to `weekly`, one count per week of the period.
    void addWeekly(int row, QList<int> &weekly) const
    {
        for (const auto &[at, n] : m_rows[row].weeks)
            weekly[at] += n;
    }

    QStringList codes; // null for the cases of no diagnosis

  private:
    struct Row {
        int total = 0;
        QList<std::pair<int, int>> weeks; // week, cases
    };
    QDate m_firstMonday;
    int m_weeks;
    int m_none = -1;
    QList<Row> m_rows;
    QHash<qlonglong, int> m_byNumber;
    QHash<QString, int> m_byText;
};

// The database counts the cases per day (a few thousand groups over years),
// or lists each day's diagnoses; the days are folded into weeks here, which
// spares the database a week's number worked out of every row.
void countInto(Tally &tally, Connection *c, const QDate &from, const QDate &to, bool byDiagnosis)
{
    const QString where =
        QStringLiteral("T.дата_отравления >= %1 AND T.дата_отравления < %1").arg(boundMoment(c));
    const SqlDialect &d = c->dialect();
    const QVariantList bounds{d.toStorage(from.startOfDay()), d.toStorage(to.startOfDay())};
    if (isPostgres(c)) {
        QSqlQuery q =
            c->select(QStringLiteral("SELECT CAST(T.дата_отравления AS date), %1, COUNT(*) FROM T WHERE ")
                              .arg(byDiagnosis ? QStringLiteral("T.Код_болезни") : QStringLiteral("NULL")) +
                          where + QStringLiteral(" GROUP BY 1, 2"),
                      bounds);
        while (q.next()) {
            const int at = tally.week(dayOf(q.value(0)));
            if (at >= 0)
                tally.add(at, q.value(1).toString(), q.value(2).toInt());
        }
        return;
    }
    if (!byDiagnosis) {
        // Grouped by the moment itself the index on the date is read in its
        // order, with no sorting of the rows and no visit to the table; only
        // the distinct moments are then sorted into days.
        QSqlQuery q = c->select(
            QStringLiteral(
                "SELECT substr(m, 1, 10), SUM(n) FROM (SELECT T.дата_отравления AS m, COUNT(*) AS n "
                "FROM T WHERE ") +
                where + QStringLiteral(" GROUP BY T.дата_отравления) AS s GROUP BY 1"),
            bounds);
        while (q.next()) {
            const int at = tally.week(dayOf(q.value(0)));
            if (at >= 0)
                tally.add(at, {}, q.value(1).toInt());
        }
        return;
    }
    // Grouped by the moment first, as above, each moment listing its cases'
    // diagnoses ('' for none): an index on the date that carries the
    // diagnosis gives both in that order, with no visit to the table. Where
    // the date's index lacks the diagnosis (a database made before it carried
    // it) the rows are read in no order through it, about ten times the cost
    // of a row of a plain scan: past a tenth of the table the scan is the
    // cheaper way. Each day then comes back as one row, since each row handed
    // over costs more than the database's own work on it; fewer groups to
    // sort into days (a moment each, not a moment and diagnosis) is what
    // counts here.
    bool scan = false;
    if (!dateIndexHasDiagnosis(c)) {
        const qlonglong inPeriod = single(c, QStringLiteral("SELECT COUNT(*) FROM T WHERE ") + where, bounds);
        const qlonglong all = single(c, QStringLiteral("SELECT COUNT(*) FROM T"), {});
        scan = inPeriod * 10 > all;
    }
    QSqlQuery q = c->select(
        QStringLiteral("SELECT substr(m, 1, 10), group_concat(k, ',') FROM "
                       "(SELECT T.дата_отравления AS m, group_concat(ifnull(T.Код_болезни, ''), ',') AS k "
                       "FROM T%1 WHERE ")
                .arg(scan ? QStringLiteral(" NOT INDEXED") : QString()) +
            where + QStringLiteral(" GROUP BY T.дата_отравления) AS s GROUP BY 1"),
        bounds);
    while (q.next()) {
        const int at = tally.week(dayOf(q.value(0)));
        if (at < 0)
            continue;
        const QString listed = q.value(1).toString();
        const QStringView all(listed);
        // Runs of one diagnosis are counted before they are added.
        QStringView run;
        int n = 0;
        qsizetype begin = 0;
        for (qsizetype i = 0; i <= all.size(); ++i) {
            if (i < all.size() && all[i] != u',')
                continue;
            const QStringView code = all.sliced(begin, i - begin);
            begin = i + 1;
            if (n > 0 && code == run) {
                ++n;
                continue;
            }
            if (n > 0)
                tally.add(at, run, n);
            run = code;
            n = 1;
        }
        if (n > 0)
            tally.add(at, run, n);
    }
}

// The diagnoses' names by their ID.
QHash<QString, QString> diagnosisNames(Connection *c)
{
    QSqlQuery q = c->select(QStringLiteral("SELECT ID, Название FROM diagnoz"), {});
    QHash<QString, QString> out;
    while (q.next())
        out.insert(q.value(0).toString(), q.value(1).toString().trimmed());
    return out;
}

} // namespace

namespace EpidemicCurve
{

QString weekLabel(const QDate &day)
{
    int year = 0;
    const int week = day.weekNumber(&year);
    return QStringLiteral("%1-W%2").arg(year, 4, 10, QLatin1Char('0')).arg(week, 2, 10, QLatin1Char('0'));
}

QList<QDate> weekStarts(const QDate &first, const QDate &last)
{
    QList<QDate> out;
    if (!first.isValid() || !last.isValid() || last < first)
        return out;
    checkPeriod(first, last.addDays(1));
    // From the Monday of the first week, a week at a time.
    const QDate end = last.addDays(1 - last.dayOfWeek());
    for (QDate monday = first.addDays(1 - first.dayOfWeek()); monday <= end; monday = monday.addDays(7))
        out << monday;
    return out;
}

QStringList weeksBetween(const QDate &first, const QDate &last)
{
    QStringList out;
    for (const QDate &monday : weekStarts(first, last))
        out << weekLabel(monday);
    return out;
}

QStringList dayLabels(const QList<QDate> &days)
{
    QStringList out;
    QSet<QString> written;
    int year = 0;
    for (const QDate &day : days) {
        QString label = day.toString(QStringLiteral("dd.MM"));
        if (day.year() != year || written.contains(label))
            label = day.toString(QStringLiteral("dd.MM.yyyy"));
        year = day.year();
        written.insert(label);
        out << label;
    }
    return out;
}

int Table::total() const
{
    int sum = 0;
    for (const QList<int> &row : counts)
        for (int n : row)
            sum += n;
    return sum;
}

void checkPeriod(const QDate &from, const QDate &to)
{
    if (from.isValid() && to.isValid() && to > from.addYears(MaxYears))
        throw TbError(QStringLiteral("Период длиннее %1 лет: кривая строится за период не длиннее %1 лет")
                          .arg(MaxYears));
}

Table count(Connection *connection, const QDate &from, const QDate &to, int top)
{
    checkPeriod(from, to);
    Table t;
    t.starts = weekStarts(from, to.addDays(-1));
    for (const QDate &monday : std::as_const(t.starts))
        t.weeks << weekLabel(monday);
    Tally tally(from, int(t.weeks.size()));
    countInto(tally, connection, from, to, top > 0);

    const QList<int> zeros(t.weeks.size(), 0);
    if (top <= 0) {
        QList<int> all = zeros;
        for (int row = 0; row < tally.codes.size(); ++row)
            tally.addWeekly(row, all);
        t.series << QStringLiteral("Случаи");
        t.counts << all;
        return t;
    }

    // The diagnoses that lead the period; a case of no diagnosis is never one.
    QList<std::pair<int, int>> ranked; // cases, row of the tally
    for (qsizetype i = 0; i < tally.codes.size(); ++i) {
        if (tally.codes[i].isNull())
            continue;
        ranked.append({tally.total(int(i)), int(i)});
    }
    std::sort(ranked.begin(), ranked.end(), [&tally](const auto &a, const auto &b) {
        if (a.first != b.first)
            return a.first > b.first;
        const QString &ca = tally.codes[a.second], &cb = tally.codes[b.second];
        bool okA = false, okB = false;
        const qlonglong na = ca.toLongLong(&okA), nb = cb.toLongLong(&okB);
        return okA && okB ? na < nb : ca < cb;
    });
    const qsizetype leading = std::min<qsizetype>(top, ranked.size());

    const QHash<QString, QString> names = diagnosisNames(connection);
    QList<bool> shown(tally.codes.size(), false);
    for (qsizetype i = 0; i < leading; ++i) {
        const int row = ranked[i].second;
        const QString name = names.value(tally.codes[row]);
        t.series << (name.isEmpty() ? QStringLiteral("Диагноз %1").arg(tally.codes[row]) : name);
        QList<int> weekly = zeros;
        tally.addWeekly(row, weekly);
        t.counts << weekly;
        shown[row] = true;
    }
    QList<int> rest = zeros;
    for (qsizetype i = 0; i < tally.codes.size(); ++i)
        if (!shown[i])
            tally.addWeekly(int(i), rest);
    if (std::any_of(rest.cbegin(), rest.cend(), [](int n) { return n > 0; })) {
        t.series << QStringLiteral("прочие");
        t.counts << rest;
    }
    return t;
}

QByteArray csv(const Table &table)
{
    QStringList lines;
    // The ISO week, as surveillance reports number it, and its Monday, the
    // day a spreadsheet can draw the curve over.
    QStringList heading{QStringLiteral("Неделя"), QStringLiteral("Начало недели")};
    for (const QString &s : table.series) {
        QString field;
        // A diagnosis is named as the desk typed it: a text, maybe "=…".
        GridExport::appendCsvField(field, s, GridExport::Cell::Text);
        heading << field;
    }
    if (table.series.size() > 1)
        heading << QStringLiteral("Всего");
    lines << heading.join(u';');
    for (int w = 0; w < table.weeks.size(); ++w) {
        QStringList line{table.weeks[w], table.starts[w].toString(QStringLiteral("dd.MM.yyyy"))};
        int sum = 0;
        for (const QList<int> &row : table.counts) {
            line << QString::number(row[w]);
            sum += row[w];
        }
        if (table.series.size() > 1)
            line << QString::number(sum);
        lines << line.join(u';');
    }
    return QByteArrayLiteral("\xEF\xBB\xBF") +
           (lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n")).toUtf8();
}

std::pair<QDate, QDate> defaultPeriod(Connection *connection, const QDate &today)
{
    const QDate thisYear(today.year(), 1, 1);
    QSqlQuery q =
        connection->select(QStringLiteral("SELECT MAX(T.дата_отравления) FROM T WHERE T.дата_отравления < %1")
                               .arg(boundMoment(connection)),
                           {connection->dialect().toStorage(thisYear.startOfDay())});
    int year = 0;
    if (q.next() && !q.value(0).isNull()) {
        const QVariant v = q.value(0);
        year = v.metaType().id() == QMetaType::QDateTime ? v.toDateTime().date().year()
                                                         : v.toString().left(4).toInt();
    }
    if (year <= 0)
        return {QDate(2003, 1, 1), QDate(2004, 1, 1)};
    return {QDate(year, 1, 1), QDate(year + 1, 1, 1)};
}

} // namespace EpidemicCurve
