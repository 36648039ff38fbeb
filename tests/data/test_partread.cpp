// A result read a part at a time must end up as the same result read whole:
// whatever is done while rows are still unread (a post, a delete, a move, a
// count, a master's move, a filter, a sort, a report, an export, a
// colleague's change, a statement that writes) leaves the datasets, the
// database and what is made from them exactly as on a desk that read
// everything at once. Each case runs twice on a database of its own: once
// with every result read whole at opening, once with a few rows read and
// the rest left until something needs them.
#include "datamodulefixture.h"
#include "dataset.h"
#include "datasetmodel.h"
#include "datasource.h"
#include "dbgrid.h"
#include "errors.h"
#include "gridexport.h"
#include "readscheduler.h"
#include "report.h"
#include "stockledger.h"
#include "tform13.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QLocale>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <map>
#include <memory>

namespace
{

constexpr int Cases = 500;     // rows of T
constexpr int LateFrom = 481;  // the cases of diagnosis 6: the last rows of T
constexpr int Diagnoses = 7;   // the 7th has no cases
constexpr int Items = 300;     // material items
constexpr int FirstRows = 5;   // what a dataset reads as it opens, read in parts
constexpr int BatchRows = 7;   // and each part after
constexpr int Whole = 1000000; // read whole

// The register, its diagnoses and the material items, each row known.
void fill(TestDb &db)
{
    QStringList diag, cases, items;
    for (int k = 1; k <= Diagnoses; ++k)
        diag << QStringLiteral("(%1, 'Диагноз %1')").arg(k);
    for (int i = 1; i <= Cases; ++i)
        cases << QStringLiteral("(%1, %2, 'Часть %3', '%4', 'Отравление %1', 'Больной %1')")
                     .arg(i)
                     .arg(i < LateFrom ? i % 5 + 1 : 6)
                     .arg(i * 37 % Cases, 3, 10, QChar(u'0'))
                     .arg(QDate(2003, 1, 1).addDays(i).toString(QStringLiteral("yyyy-MM-dd 00:00:00")));
    for (int i = 1; i <= Items; ++i)
        items << QStringLiteral("(%1, 'Средство %2', 10)").arg(i).arg(i, 3, 10, QChar(u'0'));
    db.exec(QStringLiteral("INSERT INTO diagnoz (ID, Название) VALUES ") + diag.join(u','));
    db.exec(QStringLiteral("INSERT INTO T (Код_записи, Код_болезни, часть, дата_отравления, диагноз, "
                           "ФИО_больного) VALUES ") +
            cases.join(u','));
    db.exec(QStringLiteral("INSERT INTO матсредства (Код, Наименование_мат_средств, Всего_имеется) VALUES ") +
            items.join(u','));
    db.advanceKeys();
}

// The place and flags of the current row, and its key.
QString position(const Dataset &ds)
{
    const QString key =
        ds.currentIndex() < 0 || ds.keyField().isEmpty() ? QString() : ds.displayText(ds.keyField());
    return QStringLiteral("%1: current %2 (key %3), bof %4, eof %5, state %6")
        .arg(ds.name())
        .arg(ds.currentIndex())
        .arg(key)
        .arg(ds.bof())
        .arg(ds.eof())
        .arg(int(ds.state()));
}

// Every row shown, field by field, after what `what` says was done.
QStringList shown(const Dataset &ds, const QString &what)
{
    QStringList out{QStringLiteral("%1 %2: %3 rows").arg(ds.name(), what).arg(ds.rowsAvailable()),
                    position(ds)};
    for (int r = 0; r < ds.rowsAvailable(); ++r) {
        QStringList cells;
        for (int f = 0; f < ds.fieldCount(); ++f)
            cells << ds.rowDisplayText(r, f);
        out << cells.join(u'|');
    }
    return out;
}

// A desk on its own database: the data module, the register T as a table
// dataset of its own, and the register again as the detail of the diagnoses
// (the module's ADOTable1 opens before its master, so it reads all its rows
// at once to show them in link order).
struct Desk {
    bool partial;
    DataModuleFixture fx{TestDb::Fill::Empty};
    TDataModule2 *dm = nullptr;
    std::unique_ptr<Dataset> t, master;
    std::unique_ptr<DataSource> masterSource;
    std::unique_ptr<Dataset> detail;

    explicit Desk(bool inParts) : partial(inParts)
    {
        fill(fx.db());
        ReadScheduler::setRows(partial ? FirstRows : Whole, partial ? BatchRows : Whole);
        dm = fx.open();
        t = std::make_unique<Dataset>(Dataset::Kind::Table, QStringLiteral("Регистр"), conn());
        t->setTableName(QStringLiteral("T"));
        t->open();
        master = std::make_unique<Dataset>(Dataset::Kind::Table, QStringLiteral("Диагнозы"), conn());
        master->setTableName(QStringLiteral("diagnoz"));
        masterSource = std::make_unique<DataSource>(QStringLiteral("DataSource20"));
        masterSource->setDataset(master.get());
        detail = std::make_unique<Dataset>(Dataset::Kind::Table, QStringLiteral("Случаи"), conn());
        detail->setTableName(QStringLiteral("T"));
        detail->setMasterLink(masterSource.get(), QStringLiteral("Код_болезни"), QStringLiteral("ID"));
        master->open();
        detail->open();
    }
    Connection *conn() const { return dm->ADOConnection1; }
    QVariant scalar(const QString &sql) const { return fx.db().scalar(sql); }
};

// Fails unless the dataset has rows unread when the desk reads in parts.
#define REQUIRE_UNREAD(desk, ds)                                                                             \
    do {                                                                                                     \
        if ((desk).partial) {                                                                                \
            QVERIFY2((ds).isReading(), qPrintable((ds).name() + QStringLiteral(" has read every row")));     \
        }                                                                                                    \
    } while (false)

// Every shown row's key once.
bool keysUnique(const Dataset &ds)
{
    const int key = ds.fieldIndex(ds.keyField());
    QSet<QString> seen;
    for (int r = 0; r < ds.rowsAvailable(); ++r)
        seen.insert(ds.rowDisplayText(r, key));
    return seen.size() == ds.rowsAvailable();
}

// What the register holds once all of it is read, and again after a refresh.
void finish(Desk &d, QStringList &out)
{
    Dataset &t = *d.t;
    out << QStringLiteral("count %1").arg(t.recordCount());
    QVERIFY(!t.isReading());
    QVERIFY2(keysUnique(t), "a row is shown twice");
    out << shown(t, QStringLiteral("read"));
    out << QStringLiteral("in the database %1")
               .arg(d.scalar(QStringLiteral("SELECT COUNT(*) FROM T")).toInt());
    t.refresh();
    QVERIFY2(keysUnique(t), "a row is shown twice after the refresh");
    out << shown(t, QStringLiteral("refreshed"));
}

void setCase(Dataset &t, const QString &who, int diagnosis = 2)
{
    t.setValue(QStringLiteral("ФИО_больного"), who);
    t.setValue(QStringLiteral("Код_болезни"), diagnosis);
}

using Scenario = std::function<void(Desk &, QStringList &)>;

const std::map<QString, Scenario> &scenarios()
{
    static const std::map<QString, Scenario> all = {
        {"edit a read row",
         [](Desk &d, QStringList &out) {
             Dataset &t = *d.t;
             t.moveTo(2);
             t.edit();
             t.setValue(QStringLiteral("ФИО_больного"), QStringLiteral("Исправлен"));
             t.post();
             finish(d, out);
         }},
        {"insert and post",
         [](Desk &d, QStringList &out) {
             Dataset &t = *d.t;
             t.moveTo(2);
             t.insert();
             setCase(t, QStringLiteral("Новый"));
             t.post();
             out << position(t);
             finish(d, out);
         }},
        {"insert and cancel",
         [](Desk &d, QStringList &out) {
             Dataset &t = *d.t;
             t.moveTo(2);
             t.insert();
             t.cancel();
             out << position(t);
             finish(d, out);
         }},
        {"insert, read all, cancel",
         [](Desk &d, QStringList &out) {
             Dataset &t = *d.t;
             t.moveTo(2);
             t.insert();
             out << QStringLiteral("count %1").arg(t.recordCount());
             t.cancel();
             out << position(t);
             finish(d, out);
         }},
        {"insert, then go to the last row",
         [](Desk &d, QStringList &out) {
             // The untouched new row is dropped by the move, after the rest is read.
             Dataset &t = *d.t;
             t.moveTo(2);
             t.insert();
             t.last();
             out << position(t);
             finish(d, out);
         }},
        {"insert before and after the rest is read",
         [](Desk &d, QStringList &out) {
             Dataset &t = *d.t;
             t.moveTo(2);
             t.insert();
             setCase(t, QStringLiteral("Первый"));
             t.post();
             t.readAll();
             t.moveTo(10);
             t.insert();
             setCase(t, QStringLiteral("Второй"));
             t.post();
             finish(d, out);
         }},
        {"append and post",
         [](Desk &d, QStringList &out) {
             Dataset &t = *d.t;
             t.append();
             setCase(t, QStringLiteral("В конец"));
             t.post();
             out << position(t);
             finish(d, out);
         }},
        {"delete a row",
         [](Desk &d, QStringList &out) {
             Dataset &t = *d.t;
             t.moveTo(1);
             t.remove();
             out << position(t);
             finish(d, out);
         }},
        {"delete the last row read",
         [](Desk &d, QStringList &out) {
             // The row after it becomes current, read or not.
             Dataset &t = *d.t;
             t.moveTo(FirstRows - 1);
             t.remove();
             out << position(t);
             finish(d, out);
         }},
        {"last row and back",
         [](Desk &d, QStringList &out) {
             Dataset &t = *d.t;
             t.last();
             out << position(t);
             t.prior();
             out << position(t);
             t.next();
             t.next();
             out << position(t);
             t.first();
             out << position(t);
         }},
        {"walk to the end",
         [](Desk &d, QStringList &out) {
             Dataset &t = *d.t;
             QStringList keys;
             for (t.first(); !t.eof(); t.next())
                 keys << t.displayText(QStringLiteral("Код_записи"));
             out << keys.join(u',') << position(t);
         }},
        {"count and emptiness",
         [](Desk &d, QStringList &out) {
             Dataset &t = *d.t;
             out << QStringLiteral("unfiltered %1").arg(t.unfilteredCount());
             out << QStringLiteral("empty %1, count %2").arg(t.isEmpty()).arg(t.recordCount());
             // A detail whose rows all come at the end of its result, one
             // with none, then the others.
             Dataset &master = *d.master, &detail = *d.detail;
             for (int k : {6, 7, 1, 2, 3, 4, 5}) {
                 master.first();
                 while (!master.eof() && master.value(QStringLiteral("ID")).toInt() != k)
                     master.next();
                 QCOMPARE(master.value(QStringLiteral("ID")).toInt(), k);
                 if (k == 6)
                     REQUIRE_UNREAD(d, detail);
                 out << QStringLiteral("diagnosis %1: empty %2").arg(k).arg(detail.isEmpty());
                 out << QStringLiteral("diagnosis %1: count %2").arg(k).arg(detail.recordCount());
             }
         }},
        {"master back and forth",
         [](Desk &d, QStringList &out) {
             Dataset &master = *d.master, &detail = *d.detail;
             master.next();
             master.next();
             master.prior();
             out << position(master);
             out << QStringLiteral("count %1").arg(detail.recordCount());
             out << shown(detail, QStringLiteral("read"));
             master.first();
             master.next();
             out << shown(detail, QStringLiteral("after the master's move"));
         }},
        {"master closed",
         [](Desk &d, QStringList &out) {
             // Without a master a detail shows all its rows in link order.
             REQUIRE_UNREAD(d, *d.detail);
             d.master->close();
             out << shown(*d.detail, QStringLiteral("without a master"));
             d.master->open();
             out << shown(*d.detail, QStringLiteral("with the master again"));
         }},
        {"refresh before reading the rest",
         [](Desk &d, QStringList &out) {
             Dataset &t = *d.t;
             d.fx.db().exec(
                 QStringLiteral("UPDATE T SET ФИО_больного = 'Другой' WHERE Код_записи IN (2, 400)"));
             d.fx.db().exec(QStringLiteral("DELETE FROM T WHERE Код_записи = 401"));
             t.refresh();
             finish(d, out);
         }},
        {"insert in a detail, master back and forth",
         [](Desk &d, QStringList &out) {
             Dataset &master = *d.master, &detail = *d.detail;
             master.next();
             detail.next();
             detail.insert();
             detail.setValue(QStringLiteral("ФИО_больного"), QStringLiteral("Новый случай"));
             detail.post();
             out << position(detail);
             master.next();
             master.prior();
             out << QStringLiteral("count %1").arg(detail.recordCount());
             QVERIFY2(keysUnique(detail), "a row is shown twice");
             out << shown(detail, QStringLiteral("read"));
             master.next();
             master.prior();
             out << shown(detail, QStringLiteral("after the master's move"));
         }},
        {"filter and sort a detail",
         [](Desk &d, QStringList &out) {
             Dataset &master = *d.master, &detail = *d.detail;
             master.next();
             REQUIRE_UNREAD(d, detail);
             detail.setTextFilter(QStringLiteral("больной 4"));
             out << shown(detail, QStringLiteral("filtered"));
             detail.sortBy(QStringLiteral("часть"), Qt::AscendingOrder);
             out << shown(detail, QStringLiteral("filtered and sorted"));
             detail.clearSortAndFilter();
             out << shown(detail, QStringLiteral("as it was"));
             master.next();
             out << shown(detail, QStringLiteral("after the master's move"));
         }},
        {"delete and walk in a detail",
         [](Desk &d, QStringList &out) {
             // The diagnosis whose cases are the last rows of the register.
             Dataset &master = *d.master, &detail = *d.detail;
             for (master.first(); master.value(QStringLiteral("ID")).toInt() != 6; master.next()) {
             }
             REQUIRE_UNREAD(d, detail);
             // Read in parts, the 8th of its rows is the last one read.
             constexpr int LastRead = 7;
             if (d.partial)
                 QCOMPARE(detail.rowsAvailable(), LastRead + 1);
             detail.moveTo(LastRead);
             detail.remove();
             out << position(detail);
             QStringList keys;
             for (detail.first(); !detail.eof(); detail.next())
                 keys << detail.displayText(QStringLiteral("Код_записи"));
             out << keys.join(u',') << position(detail);
             detail.prior();
             out << position(detail);
         }},
        {"refresh a detail after another desk's change",
         [](Desk &d, QStringList &out) {
             Dataset &master = *d.master, &detail = *d.detail;
             master.next();
             REQUIRE_UNREAD(d, detail);
             // Cases of the diagnosis shown, one read and two not yet.
             d.fx.db().exec(
                 QStringLiteral("UPDATE T SET ФИО_больного = 'Другой' WHERE Код_записи IN (6, 476)"));
             d.fx.db().exec(QStringLiteral("DELETE FROM T WHERE Код_записи = 471"));
             detail.refresh();
             out << QStringLiteral("count %1").arg(detail.recordCount());
             out << shown(detail, QStringLiteral("refreshed"));
         }},
        {"refresh a result without a key",
         [](Desk &d, QStringList &out) {
             // Run again from the start, it keeps the place of its current row.
             Dataset q(Dataset::Kind::Query, QStringLiteral("ADOQuery7"), d.conn());
             q.addSql(QStringLiteral("SELECT ФИО_больного, часть FROM T"));
             q.open();
             QVERIFY(q.keyField().isEmpty());
             REQUIRE_UNREAD(d, q);
             q.last();
             q.prior();
             q.prior();
             out << position(q) << q.displayText(QStringLiteral("ФИО_больного"));
             q.refresh();
             out << position(q) << q.displayText(QStringLiteral("ФИО_больного"));
         }},
        {"text filter",
         [](Desk &d, QStringList &out) {
             Dataset &t = *d.t;
             t.setTextFilter(QStringLiteral("больной 49"));
             out << QStringLiteral("unfiltered %1").arg(t.unfilteredCount());
             out << shown(t, QStringLiteral("filtered"));
             t.setTextFilter(QString());
             out << shown(t, QStringLiteral("unfiltered"));
         }},
        {"sort",
         [](Desk &d, QStringList &out) {
             Dataset &t = *d.t;
             t.moveTo(3);
             t.sortBy(QStringLiteral("часть"), Qt::DescendingOrder);
             out << shown(t, QStringLiteral("sorted"));
             t.sortByField(-1, Qt::AscendingOrder);
             out << shown(t, QStringLiteral("in the statement's order"));
         }},
        {"report",
         [](Desk &d, QStringList &out) {
             REQUIRE_UNREAD(d, *d.dm->ADOQuery1);
             TForm13 form(d.dm);
             form.QuickRep1->setClock([] { return QDateTime(QDate(2004, 1, 12), QTime(9, 30)); });
             const std::optional<report::ReportPages> pages = form.QuickRep1->generate();
             QVERIFY(pages);
             QVERIFY(pages->count() > 1);
             for (const report::ReportPage &page : pages->pages) {
                 QStringList texts;
                 for (const report::Primitive &p : page.primitives)
                     if (p.kind == report::Primitive::Kind::Text)
                         texts << p.name + u'=' + p.text;
                 out << texts.join(u'|');
             }
             QBuffer bytes;
             bytes.open(QIODevice::WriteOnly);
             pages->write(&bytes);
             out << QString::fromLatin1(
                 QCryptographicHash::hash(bytes.data(), QCryptographicHash::Sha256).toHex());
             out << position(*d.dm->ADOQuery1);
         }},
        {"CSV export of a grid",
         [](Desk &d, QStringList &out) {
             DataSource source(QStringLiteral("DataSource21"));
             source.setDataset(d.t.get());
             DBGrid grid;
             grid.setDataSource(&source);
             grid.resize(900, 300);
             grid.show();
             QVERIFY(QTest::qWaitForWindowExposed(&grid));
             grid.updateNow();
             REQUIRE_UNREAD(d, *d.t);
             QTemporaryDir dir;
             const QString path = dir.filePath(QStringLiteral("регистр.csv"));
             QVERIFY(GridExport::writeCsv(grid, path, [](int) { return true; }));
             QFile f(path);
             QVERIFY(f.open(QIODevice::ReadOnly));
             out << QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
             // The grid shows the rows the export read.
             out << QStringLiteral("grid rows %1").arg(grid.model()->rowCount());
         }},
        {"another desk's change",
         [](Desk &d, QStringList &out) {
             Dataset &t = *d.t;
             const TestDb &db = d.fx.db();
             db.exec(QStringLiteral("UPDATE T SET ФИО_больного = 'Другой' WHERE Код_записи IN (2, 400)"));
             db.exec(QStringLiteral("DELETE FROM T WHERE Код_записи IN (3, 401)"));
             db.exec(QStringLiteral("INSERT INTO T (Код_болезни, ФИО_больного) VALUES (1, 'Чужой')"));
             // The result as it stood at opening, then its rows as they are now.
             finish(d, out);
             QCOMPARE(t.recordCount(), Cases - 2);
         }},
        {"a result opened after another desk's insert",
         [](Desk &d, QStringList &out) {
             // Opened while others read, it has the rows committed by then.
             REQUIRE_UNREAD(d, *d.t);
             d.fx.db().exec(QStringLiteral("INSERT INTO T (Код_болезни, ФИО_больного) VALUES (1, 'Чужой')"));
             Dataset later(Dataset::Kind::Table, QStringLiteral("Регистр2"), d.conn());
             later.setTableName(QStringLiteral("T"));
             later.open();
             QCOMPARE(later.recordCount(), Cases + 1);
             out << shown(later, QStringLiteral("read"));
             out << QStringLiteral("opened before: %1").arg(d.t->recordCount());
         }},
        {"our write to a row another dataset has not read",
         [](Desk &d, QStringList &out) {
             // A movement stored through the ledger raises its item's total
             // and has the items' row read again, read yet or not.
             Dataset &items = *d.dm->ADOQuery3;
             REQUIRE_UNREAD(d, items);
             StockLedger::Rule rule(&items);
             Dataset moves(Dataset::Kind::Table, QStringLiteral("Движения"), d.conn());
             moves.setTableName(QStringLiteral("склад"));
             moves.setStoreHook(&rule);
             moves.open();
             moves.insert();
             moves.setValue(QStringLiteral("Код_наименования_матсредств"), 290);
             moves.setValue(QStringLiteral("Прибыло"), 5);
             moves.post();
             out << QStringLiteral("count %1").arg(items.recordCount());
             out << shown(items, QStringLiteral("read"));
             const int key = items.fieldIndex(QStringLiteral("Код")),
                       total = items.fieldIndex(QStringLiteral("Всего_имеется"));
             for (int r = 0; r < items.rowsAvailable(); ++r)
                 if (items.rowValue(r, key).toInt() == 290)
                     QCOMPARE(items.rowValue(r, total).toDouble(), 15.0);
         }},
        {"statement that writes and returns",
         [](Desk &d, QStringList &out) {
             // SQLite's driver gives an insert no result, whatever it returns.
             Dataset q(Dataset::Kind::Query, QStringLiteral("ADOQuery7"), d.conn());
             q.addSql(QStringLiteral("INSERT INTO diagnoz (Название) VALUES ('Новый диагноз') RETURNING ID"));
             REQUIRE_UNREAD(d, *d.dm->ADOQuery1);
             try {
                 q.open();
                 out << QStringLiteral("returned %1 rows, key %2")
                            .arg(q.recordCount())
                            .arg(q.displayTextAt(0));
             } catch (const TbError &e) {
                 out << e.message();
             }
             QCOMPARE(q.isActive(), d.fx.db().isPostgres());
             // Once, and committed: another connection sees it.
             QCOMPARE(
                 d.scalar(QStringLiteral("SELECT COUNT(*) FROM diagnoz WHERE Название = 'Новый диагноз'"))
                     .toInt(),
                 1);
             // The results read in parts meanwhile read on.
             out << QStringLiteral("ADOQuery1 %1, register %2")
                        .arg(d.dm->ADOQuery1->recordCount())
                        .arg(d.t->recordCount());
         }},
        {"statement that writes and returns nothing",
         [](Desk &d, QStringList &out) {
             Dataset q(Dataset::Kind::Query, QStringLiteral("ADOQuery7"), d.conn());
             q.addSql(QStringLiteral("UPDATE diagnoz SET Название = Название || '+' WHERE ID = 1"));
             REQUIRE_UNREAD(d, *d.dm->ADOQuery1);
             QString message;
             try {
                 q.open();
             } catch (const TbError &e) {
                 message = e.message();
             }
             out << message;
             QVERIFY(!q.isActive());
             QCOMPARE(d.scalar(QStringLiteral("SELECT Название FROM diagnoz WHERE ID = 1")).toString(),
                      QStringLiteral("Диагноз 1+"));
             out << QStringLiteral("ADOQuery1 %1, register %2")
                        .arg(d.dm->ADOQuery1->recordCount())
                        .arg(d.t->recordCount());
         }},
        {"a post is committed while others read",
         [](Desk &d, QStringList &out) {
             Dataset &t = *d.t;
             REQUIRE_UNREAD(d, *d.dm->ADOQuery1);
             REQUIRE_UNREAD(d, t);
             t.moveTo(1);
             t.edit();
             t.setValue(QStringLiteral("ФИО_больного"), QStringLiteral("Исправлен"));
             t.post();
             t.insert();
             setCase(t, QStringLiteral("Записан"));
             t.post();
             REQUIRE_UNREAD(d, *d.dm->ADOQuery1);
             REQUIRE_UNREAD(d, t);
             // Seen from another connection at once: nothing holds it back.
             QCOMPARE(d.scalar(QStringLiteral("SELECT COUNT(*) FROM T WHERE ФИО_больного IN "
                                              "('Записан', 'Исправлен')"))
                          .toInt(),
                      2);
             finish(d, out);
             // The other results hold the register as it was when they opened.
             out << QStringLiteral("ADOQuery1 %1").arg(d.dm->ADOQuery1->recordCount());
             out << shown(*d.dm->ADOQuery1, QStringLiteral("read"));
         }},
    };
    return all;
}

// A desk's connection logged in, with results read in parts.
void logInReadingInParts(Connection &conn)
{
    conn.setConnectionString(TDataModule2::ConnectionString);
    conn.openWith(QString(), QString());
    ReadScheduler::setRows(FirstRows, BatchRows);
}

// Diagnoses 1 to n, in one statement.
void fillDiagnoses(const TestDb &db, int n)
{
    db.exec(QStringLiteral("WITH RECURSIVE g(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM g WHERE n < %1) "
                           "INSERT INTO diagnoz (ID, Название) SELECT n, 'Диагноз ' || n FROM g")
                .arg(n));
}

} // namespace

class TestPartRead : public QObject
{
    Q_OBJECT

    QStringList outcome(const QString &name, bool partial)
    {
        Desk d(partial);
        if (!d.fx.reports().isEmpty()) {
            QTest::qFail(qPrintable(d.fx.reports().join(u'\n')), __FILE__, __LINE__);
            return {};
        }
        if (partial && !(d.t->isReading() && d.master->isReading() && d.detail->isReading())) {
            QTest::qFail("a dataset was read whole", __FILE__, __LINE__);
            return {};
        }
        QStringList out;
        try {
            scenarios().at(name)(d, out);
        } catch (const TbError &e) {
            QTest::qFail(qPrintable(e.message()), __FILE__, __LINE__);
        }
        return out;
    }

  private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        ReadScheduler::instance().setBackground(false);
    }
    void cleanupTestCase()
    {
        ReadScheduler::setRows(200, 2000);
        ReadScheduler::instance().setBackground(true);
        QLocale::setDefault(QLocale::system());
    }
    void cleanup() { ReadScheduler::instance().setBackground(false); }

    void sameAsReadWhole_data()
    {
        QTest::addColumn<QString>("scenario");
        for (const auto &[name, run] : scenarios())
            QTest::newRow(qPrintable(name)) << name;
    }
    void sameAsReadWhole()
    {
        QFETCH(QString, scenario);
        const QStringList whole = outcome(scenario, false);
        if (QTest::currentTestFailed())
            return;
        const QStringList inParts = outcome(scenario, true);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(inParts, whole);
    }

    // A result still being read when its connection closes and opens again
    // (a lost server, a new login) reads on to its end on its own reader,
    // beside the readers of the new login.
    void readingOutlivesItsLogin()
    {
        TestDb db(TestDb::Fill::Empty);
        fill(db);
        Connection conn(QStringLiteral("ADOConnection1"));
        logInReadingInParts(conn);
        Dataset before(Dataset::Kind::Table, QStringLiteral("До входа"), &conn);
        before.setTableName(QStringLiteral("T"));
        before.open();
        QVERIFY(before.isReading());
        conn.close();
        conn.openWith(QString(), QString());
        Dataset after(Dataset::Kind::Table, QStringLiteral("После входа"), &conn);
        after.setTableName(QStringLiteral("T"));
        after.open();
        QVERIFY(after.isReading());
        QCOMPARE(before.recordCount(), Cases);
        QCOMPARE(after.recordCount(), Cases);
        const int f = before.fieldIndex(QStringLiteral("Код_записи"));
        QCOMPARE(before.rowValue(Cases - 1, f), after.rowValue(Cases - 1, f));
    }

    // While idle the rest is read, told on the status line, and shown in the
    // grids as it comes.
    void idleReadingFinishes()
    {
        TestDb db(TestDb::Fill::Empty);
        fill(db);
        Connection conn(QStringLiteral("ADOConnection1"));
        logInReadingInParts(conn);
        ReadScheduler &scheduler = ReadScheduler::instance();
        Dataset ds(Dataset::Kind::Table, QStringLiteral("Регистр"), &conn);
        ds.setTableName(QStringLiteral("T"));
        DataSource source(QStringLiteral("DataSource20"));
        source.setDataset(&ds);
        DatasetModel model;
        model.setDataSource(&source);
        QStringList lines;
        connect(&ds, &Dataset::rowsAppended, this, [&] {
            QCOMPARE(scheduler.progressText(), QStringLiteral("Прочитано записей: %1 из %2")
                                                   .arg(QLocale().toString(ds.rowsRead()))
                                                   .arg(Cases));
            lines << scheduler.progressText();
        });
        QSignalSpy finished(&ds, &Dataset::readingFinished);
        ds.open();
        QVERIFY(ds.isReading());
        QCOMPARE(model.rowCount(), FirstRows);
        // How many there are comes from a count on a thread of its own, told
        // once it is known; the parts read meanwhile are told with it.
        QVERIFY(scheduler.progressText().startsWith(QStringLiteral("Прочитано записей: %1").arg(FirstRows)));
        QTRY_COMPARE(ds.rowsExpected(), qint64(Cases));
        QCOMPARE(scheduler.progressText(),
                 QStringLiteral("Прочитано записей: %1 из %2").arg(FirstRows).arg(Cases));

        scheduler.setBackground(true);
        QTRY_VERIFY(!ds.isReading());
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(finished.count(), 1);
        QVERIFY(lines.size() > 1);
        QCOMPARE(lines.last(), QStringLiteral("Прочитано записей: %1 из %1").arg(Cases));
        QCOMPARE(scheduler.progressText(), QString());
        QVERIFY(!scheduler.isReading());
        QCOMPARE(ds.rowsRead(), Cases);
        QCOMPARE(ds.rowsExpected(), Cases);
        QCOMPARE(model.rowCount(), Cases);
        QCOMPARE(model.data(model.index(Cases - 1, ds.fieldIndex(QStringLiteral("ФИО_больного")))).toString(),
                 QStringLiteral("Больной %1").arg(Cases));
        QCOMPARE(ds.currentIndex(), 0);
    }

    // Rows are not added under a pending edit; reading goes on after the post.
    void idleReadingWaitsForAPendingEdit()
    {
        TestDb db(TestDb::Fill::Empty);
        fill(db);
        Connection conn(QStringLiteral("ADOConnection1"));
        logInReadingInParts(conn);
        Dataset ds(Dataset::Kind::Table, QStringLiteral("Регистр"), &conn);
        ds.setTableName(QStringLiteral("T"));
        ds.open();
        ds.moveTo(1);
        ds.edit();
        ds.setValue(QStringLiteral("ФИО_больного"), QStringLiteral("Правка"));
        ReadScheduler::instance().setBackground(true);
        QTest::qWait(200);
        QCOMPARE(ds.rowsRead(), FirstRows);
        QVERIFY(ds.isReading());
        ds.post();
        QTRY_VERIFY(!ds.isReading());
        QCOMPARE(ds.rowsAvailable(), Cases);
        QCOMPARE(ds.currentIndex(), 1);
        QCOMPARE(ds.value(QStringLiteral("ФИО_больного")).toString(), QStringLiteral("Правка"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT ФИО_больного FROM T WHERE Код_записи = 2")).toString(),
                 QStringLiteral("Правка"));
    }

    // The server's reader lost while idle reading goes on: the dataset
    // closes and says why; what opens afterwards is read on the main
    // connection, whole.
    void idleReadingFailureClosesTheDataset()
    {
        TestDb db(TestDb::Fill::Empty);
        if (!db.isPostgres())
            QSKIP("a reader of its own for each result: nothing else ends it");
        // More rows than the driver fetches from its cursor in one go.
        db.exec(QStringLiteral("INSERT INTO diagnoz (Название) SELECT 'Диагноз ' || g FROM "
                               "generate_series(1, 5000) AS g"));
        Connection conn(QStringLiteral("ADOConnection1"));
        logInReadingInParts(conn);
        ReadScheduler &scheduler = ReadScheduler::instance();
        QSignalSpy failed(&scheduler, &ReadScheduler::readFailed);
        Dataset ds(Dataset::Kind::Table, QStringLiteral("Диагнозы"), &conn);
        ds.setTableName(QStringLiteral("diagnoz"));
        ds.open();
        QVERIFY(ds.isReading());
        db.exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = "
                               "current_database() AND pid <> pg_backend_pid() AND state LIKE 'idle in "
                               "transaction%'"));
        scheduler.setBackground(true);
        QTRY_VERIFY(!ds.isActive());
        QCOMPARE(failed.count(), 1);
        QVERIFY(!failed.first().first().toString().isEmpty());
        QVERIFY(!scheduler.isReading());
        QCOMPARE(scheduler.progressText(), QString());

        Dataset again(Dataset::Kind::Table, QStringLiteral("Диагнозы"), &conn);
        again.setTableName(QStringLiteral("diagnoz"));
        again.open();
        QVERIFY(!again.isReading());
        QCOMPARE(again.recordCount(), 5000);
    }

    // A control that fails as it is told of rows read in the background
    // loses none of them: the result read on after it is whole.
    void failureOfAControlLosesNoRows()
    {
        TestDb db(TestDb::Fill::Empty);
        fillDiagnoses(db, 300);
        Connection conn(QStringLiteral("ADOConnection1"));
        logInReadingInParts(conn);
        ReadScheduler &scheduler = ReadScheduler::instance();
        scheduler.setBackground(false);
        QSignalSpy failed(&scheduler, &ReadScheduler::readFailed);
        Dataset ds(Dataset::Kind::Table, QStringLiteral("Диагнозы"), &conn);
        ds.setTableName(QStringLiteral("diagnoz"));
        ds.open();
        QVERIFY(ds.isReading());
        bool thrown = false;
        const QMetaObject::Connection c = connect(&ds, &Dataset::rowsAppended, &ds, [&](int, int) {
            if (!thrown && ds.rowsAvailable() > 3 * BatchRows) {
                thrown = true;
                throw DatasetError(QStringLiteral("Сетка"), QStringLiteral("сбой сетки"));
            }
        });
        // Every part ready at once, so that one reading takes several.
        QTest::qWait(200);
        scheduler.setBackground(true);
        QTRY_VERIFY(thrown);
        QTRY_COMPARE(failed.count(), 1);
        disconnect(c);
        ds.readAll();
        QCOMPARE(ds.recordCount(), 300);
        QList<int> keys;
        for (ds.first(); !ds.eof(); ds.next())
            keys << ds.value(QStringLiteral("ID")).toInt();
        QList<int> all;
        for (int i = 1; i <= 300; ++i)
            all << i;
        QCOMPARE(keys, all);
        scheduler.setBackground(false);
    }

    // A result whose reading fails part way is closed, whatever a detail of
    // it holds: a detail's row being typed that cannot be stored neither
    // keeps the rows read so far open as if they were all, nor hides the
    // read's own message.
    void readingFailureClosesTheMasterOverAPendingDetail()
    {
        TestDb db(TestDb::Fill::Empty);
        // More rows than the server's driver fetches from its cursor at once.
        fillDiagnoses(db, 3000);
        db.exec(QStringLiteral("INSERT INTO T (Код_записи, Код_болезни, ФИО_больного) VALUES (1, 1, 'Иванов')"));
        db.advanceKeys();
        Connection conn(QStringLiteral("ADOConnection1"));
        logInReadingInParts(conn);
        ReadScheduler &scheduler = ReadScheduler::instance();
        scheduler.setBackground(false);
        QSignalSpy failed(&scheduler, &ReadScheduler::readFailed);
        // Past the first parts every row fails: the database's own error
        // (an integer out of range), not folded away before the rows come.
        Dataset master(Dataset::Kind::Query, QStringLiteral("Диагнозы"), &conn);
        master.addSql(QStringLiteral("SELECT ID, Название, CASE WHEN ID > 2500 THEN abs(ID - ID - 9223372036854775807 - 1) "
                                     "END AS x FROM diagnoz ORDER BY ID"));
        DataSource source(QStringLiteral("DataSource20"));
        source.setDataset(&master);
        Dataset detail(Dataset::Kind::Table, QStringLiteral("Случаи"), &conn);
        detail.setTableName(QStringLiteral("T"));
        detail.setMasterLink(&source, QStringLiteral("Код_болезни"), QStringLiteral("ID"));
        master.open();
        detail.open();
        QVERIFY(master.isReading());
        QCOMPARE(detail.recordCount(), 1);
        detail.edit();
        detail.setValue(QStringLiteral("ФИО_больного"), QStringLiteral("Иванов И."));
        db.exec(QStringLiteral("DELETE FROM T WHERE Код_записи = 1")); // the post will be refused
        scheduler.setBackground(true);
        QTRY_VERIFY(!master.isActive());
        scheduler.setBackground(false);
        QCOMPARE(failed.count(), 1);
        const QString told = failed.first().first().toString();
        QVERIFY2(!told.contains(QStringLiteral("удалена другим пользователем")), qPrintable(told));
        QVERIFY(!told.isEmpty());
        detail.cancel();
    }
};

QTEST_MAIN(TestPartRead)
#include "test_partread.moc"
