#include "epidemiccurve.h"

#include "connection.h"
#include "gridexport.h"

#include <QHash>
#include <QSqlQuery>
#include <algorithm>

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

// The day and diagnosis of every group of cases, with its size; the
// diagnosis is null throughout without the split.
struct Group {
    QDate day;
    QVariant code;
    int cases;
};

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

// The database counts the cases per day (a few thousand groups over years);
// the days are folded into weeks here, which spares the database a week's
// number worked out of every row.
QList<Group> groups(Connection *c, const QDate &from, const QDate &to, bool byDiagnosis)
{
    const QString where =
        QStringLiteral("T.дата_отравления >= %1 AND T.дата_отравления < %1").arg(boundMoment(c));
    const SqlDialect &d = c->dialect();
    const QVariantList bounds{d.toStorage(from.startOfDay()), d.toStorage(to.startOfDay())};
    QString sql;
    if (isPostgres(c)) {
        sql = QStringLiteral("SELECT CAST(T.дата_отравления AS date), %1, COUNT(*) FROM T WHERE ")
                  .arg(byDiagnosis ? QStringLiteral("T.Код_болезни") : QStringLiteral("NULL")) +
              where + QStringLiteral(" GROUP BY 1, 2");
    } else if (!byDiagnosis) {
        // Grouped by the moment itself the index on the date is read in its
        // order, with no sorting of the rows and no visit to the table; only
        // the distinct moments are then sorted into days.
        sql =
            QStringLiteral("SELECT date(m), NULL, SUM(n) FROM (SELECT T.дата_отравления AS m, COUNT(*) AS n "
                           "FROM T WHERE ") +
            where + QStringLiteral(" GROUP BY T.дата_отравления) AS s GROUP BY date(m)");
    } else {
        // Grouped by moment and diagnosis first, as above: an index on the
        // date that carries the diagnosis gives both in that order, with no
        // visit to the table. Where the date's index lacks the diagnosis
        // (a database made before it carried it) the rows are read in no
        // order through it, about ten times the cost of a row of a plain
        // scan: past a tenth of the table the scan is the cheaper way.
        bool scan = false;
        if (!dateIndexHasDiagnosis(c)) {
            const qlonglong inPeriod =
                single(c, QStringLiteral("SELECT COUNT(*) FROM T WHERE ") + where, bounds);
            const qlonglong all = single(c, QStringLiteral("SELECT COUNT(*) FROM T"), {});
            scan = inPeriod * 10 > all;
        }
        // Each day comes back as one row listing its moments' groups,
        // "count:diagnosis" (the count alone for no diagnosis) apart by a
        // record separator: the groups are many (a few per moment) and each
        // row handed over costs more than the database's own work on it.
        sql = QStringLiteral(
                  "SELECT date(m), group_concat(ifnull(n || ':' || k, n), char(30)) FROM "
                  "(SELECT T.дата_отравления AS m, T.Код_болезни AS k, COUNT(*) AS n FROM T%1 WHERE ")
                  .arg(scan ? QStringLiteral(" NOT INDEXED") : QString()) +
              where + QStringLiteral(" GROUP BY T.дата_отравления, T.Код_болезни) AS s GROUP BY 1");
        QSqlQuery q = c->select(sql, bounds);
        QList<Group> out;
        while (q.next()) {
            const QDate day = dayOf(q.value(0));
            const QString listed = q.value(1).toString();
            for (QStringView item : QStringView(listed).split(QChar(30))) {
                const qsizetype colon = item.indexOf(u':');
                const int n = item.left(colon < 0 ? item.size() : colon).toInt();
                out.append({day, colon < 0 ? QVariant() : QVariant(item.mid(colon + 1).toString()), n});
            }
        }
        return out;
    }
    QSqlQuery q = c->select(sql, bounds);
    QList<Group> out;
    while (q.next())
        out.append({dayOf(q.value(0)), q.value(1), q.value(2).toInt()});
    return out;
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

QStringList weeksBetween(const QDate &first, const QDate &last)
{
    QStringList out;
    if (!first.isValid() || !last.isValid() || last < first)
        return out;
    // From the Monday of the first week, a week at a time.
    const QDate end = last.addDays(7 - last.dayOfWeek());
    for (QDate monday = first.addDays(1 - first.dayOfWeek()); monday <= end; monday = monday.addDays(7))
        out << weekLabel(monday);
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

Table count(Connection *connection, const QDate &from, const QDate &to, int top)
{
    Table t;
    t.weeks = weeksBetween(from, to.addDays(-1));
    const QList<Group> found = groups(connection, from, to, top > 0);
    // The weeks run from the Monday of the first one.
    const QDate firstMonday = from.addDays(1 - from.dayOfWeek());

    // The diagnoses that lead the period; a case of no diagnosis is never one.
    QStringList leading;
    if (top > 0) {
        QHash<QString, int> perCode;
        for (const Group &g : found)
            if (!g.code.isNull())
                perCode[g.code.toString()] += g.cases;
        QList<std::pair<QString, int>> ranked(perCode.keyValueBegin(), perCode.keyValueEnd());
        std::sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) {
            if (a.second != b.second)
                return a.second > b.second;
            bool okA = false, okB = false;
            const qlonglong na = a.first.toLongLong(&okA), nb = b.first.toLongLong(&okB);
            return okA && okB ? na < nb : a.first < b.first;
        });
        for (qsizetype i = 0; i < ranked.size() && i < top; ++i)
            leading << ranked[i].first;
    }

    const QList<int> zeros(t.weeks.size(), 0);
    QList<int> rest = zeros;
    if (top <= 0) {
        t.series << QStringLiteral("Случаи");
        t.counts << zeros;
    } else {
        const QHash<QString, QString> names = diagnosisNames(connection);
        for (const QString &code : std::as_const(leading)) {
            const QString name = names.value(code);
            t.series << (name.isEmpty() ? QStringLiteral("Диагноз %1").arg(code) : name);
            t.counts << zeros;
        }
    }
    for (const Group &g : found) {
        const qint64 at = g.day.isValid() ? firstMonday.daysTo(g.day) / 7 : -1;
        if (at < 0 || at >= t.weeks.size())
            continue; // cannot happen for a case inside the period
        if (top <= 0) {
            t.counts[0][at] += g.cases;
            continue;
        }
        const qsizetype s = g.code.isNull() ? -1 : leading.indexOf(g.code.toString());
        if (s < 0)
            rest[at] += g.cases;
        else
            t.counts[s][at] += g.cases;
    }
    if (top > 0 && std::any_of(rest.cbegin(), rest.cend(), [](int n) { return n > 0; })) {
        t.series << QStringLiteral("прочие");
        t.counts << rest;
    }
    return t;
}

QByteArray csv(const Table &table)
{
    QStringList lines;
    QStringList heading{QStringLiteral("Неделя")};
    for (const QString &s : table.series) {
        QString field;
        GridExport::appendCsvField(field, s);
        heading << field;
    }
    if (table.series.size() > 1)
        heading << QStringLiteral("Всего");
    lines << heading.join(u';');
    for (int w = 0; w < table.weeks.size(); ++w) {
        QStringList line{table.weeks[w]};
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
