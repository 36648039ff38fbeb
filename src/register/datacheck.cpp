#include "datacheck.h"

#include "connection.h"
#include "dataset.h"
#include "dialect.h"
#include "duplicatecase.h"
#include "errors.h"

#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <iterator>
#include <mutex>
#include <thread>

namespace
{
using Rule = DataCheckFinding::Rule;

const QString Poisoned = QStringLiteral("T.дата_отравления");
const QString Document = QStringLiteral("T.дата_документа");
const QString Admitted = QStringLiteral("T.дата_поступления");

struct DateField {
    QString column;
    QString name; // as the desk knows the field
};
const DateField DateFields[] = {
    {Poisoned, QStringLiteral("дата отравления")},
    {Document, QStringLiteral("дата документа")},
    {Admitted, QStringLiteral("дата поступления")},
};

QString dateText(const QVariant &read)
{
    return Dataset::displayText(SqlDialect::storedDate(read));
}

QString blank(const QString &column)
{
    return QStringLiteral("(%1 IS NULL OR trim(%1) = '')").arg(column);
}

// A patient's name as the database groups it: lower case, its blanks as
// QString::simplified() leaves them (one between words, none at the ends),
// and the letters that fold to others in full folding replaced, so that
// names one in DuplicateCase::comparableName() fall in one group here. The
// group must be no wider than the rule: each case is compared with the one
// before it in its group only. The names are then compared in full below.
QString groupedName(const QString &column)
{
    QString e = QStringLiteral("lower(%1)").arg(column);
    const std::pair<const char16_t *, const char16_t *> replaced[] = {
        {u"\t", u" "},  {u"\n", u" "},  {u"\r", u" "},  {u"\v", u" "},  {u"\f", u" "},
        {u"\u00a0", u" "}, {u"ß", u"ss"}, {u"ς", u"σ"},   {u"ſ", u"s"},   {u"ﬁ", u"fi"},
        {u"ﬂ", u"fl"},   {u"ﬀ", u"ff"},  {u"ﬃ", u"ffi"}, {u"ﬄ", u"ffl"},
    };
    for (const auto &[from, to] : replaced)
        e = QStringLiteral("replace(%1, '%2', '%3')")
                .arg(e, QString::fromUtf16(from), QString::fromUtf16(to));
    // Each pass halves a run of blanks: four take one of up to 16 to one.
    for (int pass = 0; pass < 4; ++pass)
        e = QStringLiteral("replace(%1, '  ', ' ')").arg(e);
    return QStringLiteral("trim(%1)").arg(e);
}

using Select = std::function<QSqlQuery(const QString &sql, const QVariantList &binds)>;

// A part of the register: the cases whose `expression` leaves `index`
// when divided by `parts`; all of them when there is one part.
struct Part {
    int index = 0;
    int parts = 1;
    QString of(const QString &expression) const
    {
        // Both databases keep the sign in %: a negative key (Access's random
        // AutoNumber gives them) would fall in no part.
        return parts == 1 ? QStringLiteral("1 = 1")
                          : QStringLiteral("abs(%1) % %2 = %3").arg(expression).arg(parts).arg(index);
    }
};

void addSimpleFindings(const SqlDialect &d, const Select &select, const QDate &today, const Part &part,
                       std::vector<DataCheckFinding> &out)
{
    // Days, not moments: a poisoning at ten o'clock is not after an
    // admission written down as the same day without a time.
    struct Condition {
        Rule rule;
        int field; // the date field it is about, or -1
        QString sql;
        QVariantList binds;
    };
    const QString tomorrow = SqlDialect::canonical(today.addDays(1));
    const QString firstDay = SqlDialect::canonical(QDate(1900, 1, 1));
    std::vector<Condition> conditions = {
        {Rule::PoisonedAfterAdmission, -1, d.dayOf(Poisoned) + QStringLiteral(" > ") + d.dayOf(Admitted), {}},
        {Rule::DocumentBeforePoisoned, -1, d.dayOf(Document) + QStringLiteral(" < ") + d.dayOf(Poisoned), {}},
    };
    for (int f = 0; f < 3; ++f)
        conditions.push_back(
            {Rule::FutureDate,
             f,
             d.dayOf(DateFields[f].column) + QStringLiteral(" >= ") + d.dayOf(QStringLiteral("?")),
             {tomorrow}});
    for (int f = 0; f < 3; ++f)
        conditions.push_back(
            {Rule::AncientDate,
             f,
             d.dayOf(DateFields[f].column) + QStringLiteral(" < ") + d.dayOf(QStringLiteral("?")),
             {firstDay}});
    conditions.push_back({Rule::NoPatient, -1, blank(QStringLiteral("T.ФИО_больного")), {}});
    conditions.push_back({Rule::NoDiagnosisText, -1, blank(QStringLiteral("T.диагноз")), {}});
    conditions.push_back({Rule::NoDiagnosisKey, -1, QStringLiteral("T.Код_болезни IS NULL"), {}});
    conditions.push_back({Rule::UnknownDiagnosis,
                          -1,
                          QStringLiteral("T.Код_болезни IS NOT NULL AND NOT EXISTS "
                                         "(SELECT 1 FROM diagnoz WHERE diagnoz.ID = T.Код_болезни)"),
                          {}});

    // One pass over the register: a flag per condition, and only the rows
    // with one set.
    QStringList flags, any;
    QVariantList binds, whereBinds;
    for (const Condition &k : conditions) {
        flags << QStringLiteral("CASE WHEN %1 THEN 1 ELSE 0 END").arg(k.sql);
        any << QStringLiteral("(%1)").arg(k.sql);
        binds += k.binds;
        whereBinds += k.binds;
    }
    const QString sql = QStringLiteral("SELECT T.Код_записи, T.№_извещения, T.ФИО_больного, %1, %2, %3, "
                                       "T.Код_болезни, %4 FROM T WHERE (%5) AND %6 ORDER BY T.Код_записи")
                            .arg(d.readableDate(Poisoned), d.readableDate(Document), d.readableDate(Admitted),
                                 flags.join(QStringLiteral(", ")), any.join(QStringLiteral(" OR ")),
                                 part.of(QStringLiteral("T.Код_записи")));
    QSqlQuery q = select(sql, binds + whereBinds);
    constexpr int FirstFlag = 7;
    while (q.next()) {
        DataCheckFinding base;
        base.key = q.value(0).toLongLong();
        base.notice = q.value(1).toString();
        base.patient = q.value(2).toString();
        base.poisoned = SqlDialect::storedDate(q.value(3));
        base.diagnosis = q.value(6);
        for (int i = 0; i < int(conditions.size()); ++i) {
            if (q.value(FirstFlag + i).toInt() != 1)
                continue;
            const Condition &k = conditions[size_t(i)];
            DataCheckFinding f = base;
            f.rule = k.rule;
            switch (k.rule) {
            case Rule::PoisonedAfterAdmission:
                f.reason = QStringLiteral("Дата отравления позже даты поступления");
                break;
            case Rule::DocumentBeforePoisoned:
                f.reason = QStringLiteral("Дата документа раньше даты отравления");
                break;
            case Rule::FutureDate:
                f.reason = QStringLiteral("Дата в будущем: %1 %2")
                               .arg(DateFields[k.field].name, dateText(q.value(3 + k.field)));
                break;
            case Rule::AncientDate:
                f.reason = QStringLiteral("Дата раньше 1900 года: %1 %2")
                               .arg(DateFields[k.field].name, dateText(q.value(3 + k.field)));
                break;
            case Rule::NoPatient:
                f.reason = QStringLiteral("Не указаны фамилия, имя, отчество");
                break;
            case Rule::NoDiagnosisText:
                f.reason = QStringLiteral("Не указан диагноз");
                break;
            case Rule::NoDiagnosisKey:
                f.reason = QStringLiteral("Не указан код диагноза");
                break;
            case Rule::UnknownDiagnosis:
                f.reason = QStringLiteral("Нет диагноза с кодом %1").arg(base.diagnosis.toString());
                break;
            case Rule::PossibleRepeat:
                break;
            }
            out.push_back(std::move(f));
        }
    }
}

// The notice's rule over the whole register: the same diagnosis, the same
// name folded, poisoning days at most DuplicateCase::DaysApart apart. The
// database sorts each group by day and hands back every case beside the one
// before it, when the two lie close enough.
QString repeatsStatement(const SqlDialect &d, const Part &part)
{
    const QString day = d.dayOf(Poisoned);
    return QStringLiteral(
               "SELECT k, nt, nm, pd, dg, pk, pnt, pnm, ppd FROM (SELECT T.Код_записи AS k, "
               "T.№_извещения AS nt, T.ФИО_больного AS nm, %1 AS pd, T.Код_болезни AS dg, lag(T.Код_записи) "
               "OVER w AS pk, "
               "lag(T.№_извещения) OVER w AS pnt, lag(T.ФИО_больного) OVER w AS pnm, lag(%1) OVER w AS ppd, "
               "%2 AS gap FROM T WHERE T.Код_болезни IS NOT NULL AND %3 IS NOT NULL AND "
               "trim(T.ФИО_больного) <> '' AND %6 WINDOW w AS (PARTITION BY T.Код_болезни, %4 ORDER BY %3, "
               "T.Код_записи)) c WHERE gap <= %5")
        .arg(d.readableDate(Poisoned), d.daysBetween(QStringLiteral("lag(%1) OVER w").arg(day), day), day,
             groupedName(QStringLiteral("T.ФИО_больного")))
        .arg(DuplicateCase::DaysApart)
        // A group lies in one part whole: the part goes by its diagnosis
        // (a cheap test, where one by the name would fold every name once
        // more for each part).
        .arg(part.of(QStringLiteral("T.Код_болезни")));
}

void addRepeats(QSqlQuery &q, std::vector<DataCheckFinding> &out)
{
    while (q.next()) {
        const QString name = q.value(2).toString(), otherName = q.value(7).toString();
        // The group is wider than the rule (blanks inside a name are dropped).
        if (DuplicateCase::comparableName(name) != DuplicateCase::comparableName(otherName))
            continue;
        DataCheckFinding later{q.value(0).toLongLong(),
                               q.value(1).toString(),
                               name,
                               SqlDialect::storedDate(q.value(3)),
                               q.value(4),
                               Rule::PossibleRepeat,
                               QString(),
                               q.value(5).toLongLong()};
        DataCheckFinding earlier{
            later.other,     q.value(6).toString(), otherName, SqlDialect::storedDate(q.value(8)),
            later.diagnosis, Rule::PossibleRepeat,  QString(), later.key};
        for (DataCheckFinding *f : {&earlier, &later}) {
            f->reason = QStringLiteral("Возможный повтор случая с кодом записи %1").arg(f->other);
            out.push_back(std::move(*f));
        }
    }
}
} // namespace

std::vector<DataCheckFinding> DataCheck::run(Connection *connection, const QDate &today, int asked)
{
    const SqlDialect &d = connection->dialect();
    // The work in parts, each read on a reader of its own in a thread of its
    // own, and the last on the main connection meanwhile. SQLite sorts on
    // one core: the repeats' sort is cut into parts there, which brings a
    // million cases from seconds to one. PostgreSQL sorts in parallel on the
    // main connection (never for a reader's cursor), so there the plain pass
    // alone goes aside. A part whose reader fails, or that finds none, is
    // read on the main connection after the others, which tells the desk
    // what is wrong.
    const int parts = asked > 0                          ? asked
                      : d.name() == QStringLiteral("SQLite") ? int(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u))
                                                             : 1;
    struct Task {
        std::function<void(const Select &, std::vector<DataCheckFinding> &)> work;
        std::vector<DataCheckFinding> found;
        bool done = false;
        Task(std::function<void(const Select &, std::vector<DataCheckFinding> &)> w) : work(std::move(w)) {}
    };
    std::vector<Task> tasks;
    for (int i = 0; i < parts; ++i)
        tasks.push_back(
            {[&d, &today, part = Part{i, parts}](const Select &select, std::vector<DataCheckFinding> &out) {
                addSimpleFindings(d, select, today, part, out);
            }});
    for (int i = 0; i < parts; ++i)
        tasks.push_back(
            {[&d, part = Part{i, parts}](const Select &select, std::vector<DataCheckFinding> &out) {
                QSqlQuery q = select(repeatsStatement(d, part), {});
                addRepeats(q, out);
            }});
    const Select onMain = [connection](const QString &sql, const QVariantList &binds) {
        return connection->select(sql, binds);
    };
    {
        std::vector<ReaderLease> leases;
        std::vector<std::thread> aside;
        const auto join = qScopeGuard([&] {
            for (std::thread &t : aside)
                t.join();
        });
        for (size_t i = 0; i + 1 < tasks.size(); ++i) {
            ReaderLease lease = connection->reader();
            if (!lease)
                break;
            // Qt hands a connection out only on the thread that made it.
            const QSqlDatabase db = lease.database();
            std::mutex *held = &lease.mutex();
            leases.push_back(std::move(lease));
            Task *task = &tasks[i];
            aside.emplace_back([task, db, held, &d] {
                try {
                    const std::lock_guard hold(*held);
                    task->work(
                        [&](const QString &sql, const QVariantList &binds) {
                            QSqlQuery q(db);
                            q.setForwardOnly(true);
                            if (!q.prepare(sql))
                                throw DatabaseError(q.lastError().text());
                            for (const QVariant &v : binds)
                                q.addBindValue(d.toStorage(v));
                            if (!q.exec())
                                throw DatabaseError(q.lastError().text());
                            return q;
                        },
                        task->found);
                    task->done = true;
                } catch (...) {
                    task->found.clear();
                }
            });
        }
        tasks.back().work(onMain, tasks.back().found);
        tasks.back().done = true;
    }
    std::vector<DataCheckFinding> out;
    for (Task &t : tasks) {
        if (!t.done)
            t.work(onMain, t.found);
        out.insert(out.end(), std::make_move_iterator(t.found.begin()),
                   std::make_move_iterator(t.found.end()));
    }
    // By case, each case's reasons in the order of the rules.
    std::stable_sort(out.begin(), out.end(), [](const DataCheckFinding &a, const DataCheckFinding &b) {
        return a.key != b.key ? a.key < b.key : a.rule < b.rule;
    });
    return out;
}
