// Sorting and filtering a dataset's rows as a grid asks, on a real database
// through unixODBC (SQLite, or PostgreSQL with TOXBASE_TEST_BACKEND=postgres).
#include "connection.h"
#include "datamodule2.h"
#include "dataset.h"
#include "datasource.h"
#include "errors.h"
#include "sortcases.h"
#include "testdb.h"

#include <QtTest>
#include <memory>

namespace
{
using Keys = QList<int>;

// Stores nothing; remembers the keys of the rows it was told of.
class KeyHook : public StoreHook
{
  public:
    // Called once for each row written; `writesUnderSortAndFilter` compares the collected keys, in
    // order, with the edit, insert and delete it made.
    void storing(const Dataset &ds, const RowChange &change) override
    {
        // A removed row is asked for the key it had, with `was`. Edits and inserts are asked with
        // `now`, which for an inserted row is already the key it ends up with.
        const int key = ds.fieldIndex(QStringLiteral("Код_записи"));
        seen << (change.isRemoved() ? change.was(key) : change.now(key)).toInt();
    }
    Keys seen;
};
} // namespace

// Each test gets a fresh database and connection from `init`, and most fill it through `cases`.
// Rows are identified by their key, so an expected list such as {3, 1, 6} gives both which rows
// are shown and in what order.
class TestDatasetOrder : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDb> m_db;
    // Declared after `m_db`, so that even without `cleanup` the connection is destroyed before the
    // database it is open on.
    std::unique_ptr<Connection> m_conn;

    // Fills T and opens it unsorted and unfiltered, with keys 1 to 6 in that order. The dataset
    // holds a plain pointer to the connection; as a local of the test it is gone before `cleanup`
    // resets `m_conn`.
    std::unique_ptr<Dataset> cases()
    {
        m_db->exec(QString::fromUtf8(SortCases));
        // Must follow the inserts: a row added later is expected to get a key above 6.
        m_db->advanceKeys();
        auto ds = std::make_unique<Dataset>(Dataset::Kind::Table, QStringLiteral("ADOTable1"), m_conn.get());
        ds->setTableName(QStringLiteral("T"));
        ds->open();
        return ds;
    }
    // Reads by row index through a const reference, so a test can check the order without moving
    // the current row, which it often checks next.
    static Keys shownKeys(const Dataset &ds)
    {
        Keys keys;
        const int k = ds.fieldIndex(QStringLiteral("Код_записи"));
        for (int r = 0; r < ds.recordCount(); ++r)
            keys << ds.rowValue(r, k).toInt();
        return keys;
    }
    // Key of the current row, which is how the tests tell where the cursor stands.
    static int currentKey(const Dataset &ds) { return ds.value(QStringLiteral("Код_записи")).toInt(); }
    // The rows a LIKE of the database counts (the extension's folding on
    // SQLite, ILIKE on PostgreSQL) among the text columns.
    int countByLike(const QString &text)
    {
        Dataset q(Dataset::Kind::Query, QStringLiteral("ADOQuery1"), m_conn.get());
        // In '%%1%' the first percent sign stays as the LIKE wildcard and %1 is the placeholder,
        // so "црб" gives '%црб%'. One `arg` call fills all three places. The text goes in
        // unquoted, so it must hold no apostrophe.
        q.addSql(QStringLiteral("SELECT COUNT(*) AS n FROM T WHERE ФИО_больного LIKE '%%1%' OR "
                                "адрес_части LIKE '%%1%' OR часть LIKE '%%1%'")
                     .arg(text));
        // A COUNT without grouping gives one row even when nothing matches, so the value can be
        // read straight after opening.
        q.open();
        return q.value(QStringLiteral("n")).toInt();
    }

  private slots:
    // Set once before all tests, so that code asking for the default locale gets the Russian one
    // on every machine. The expected texts, such as 12.01.2004, are written in that form.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    // Qt Test runs this before every test function and again for every data row, so no row sees
    // what another has written.
    void init()
    {
        // Any connection left over must go before the next line replaces the database under it.
        m_conn.reset();
        m_db = std::make_unique<TestDb>(TestDb::Fill::Empty);
        m_conn = std::make_unique<Connection>(QStringLiteral("ADOConnection1"));
        m_conn->setConnectionString(TDataModule2::ConnectionString);
        m_conn->openWith(QString(), QString());
    }
    // Runs after a failed test too. The connection is let go first, since the database must
    // outlive it.
    void cleanup()
    {
        m_conn.reset();
        m_db.reset();
    }

    // Each row gives the full order both ways, so a value sorted by the wrong kind, for example a
    // number as text, would show as a different list.
    void sortsByKind_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<Keys>("ascending");
        QTest::addColumn<Keys>("descending");
        // Empty values first, then each kind in its own order; equal values
        // keep the statement's order either way.
        QTest::newRow("numbers") << "Код_болезни" << Keys{4, 6, 2, 3, 1, 5} << Keys{5, 1, 3, 2, 6, 4};
        QTest::newRow("dates") << "дата_отравления" << Keys{4, 5, 2, 6, 1, 3} << Keys{3, 1, 6, 2, 5, 4};
        QTest::newRow("Cyrillic names") << "ФИО_больного" << Keys{3, 4, 5, 1, 6, 2} << Keys{2, 6, 1, 5, 4, 3};
        // Keys 2, 4, 5 share one value and 1, 3, 6 another. Descending swaps the two groups but
        // keeps the order inside each, so the result is {1, 3, 6, 2, 4, 5} and not the plain
        // reverse {6, 3, 1, 5, 4, 2}.
        QTest::newRow("ties") << "часть" << Keys{2, 4, 5, 1, 3, 6} << Keys{1, 3, 6, 2, 4, 5};
    }
    void sortsByKind()
    {
        QFETCH(QString, field);
        QFETCH(Keys, ascending);
        QFETCH(Keys, descending);
        auto ds = cases();
        // Attached after the table is open, so the count of 2 below covers just the two sorts, one
        // signal each.
        QSignalSpy changed(ds.get(), &Dataset::sortAndFilterChanged);
        ds->sortBy(field, Qt::AscendingOrder);
        QCOMPARE(shownKeys(*ds), ascending);
        // The sort field is reported as an index, though `sortBy` takes a name.
        QCOMPARE(ds->sortField(), ds->fieldIndex(field));
        ds->sortBy(field, Qt::DescendingOrder);
        QCOMPARE(shownKeys(*ds), descending);
        QCOMPARE(ds->sortOrder(), Qt::DescendingOrder);
        QCOMPARE(changed.count(), 2);
    }

    // The kept keys are written by hand, and the test counts the matches twice more by other
    // means, so a mistake in one of them does not pass unseen.
    void filtersByShownText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Keys>("kept");
        QTest::addColumn<bool>("byLike"); // a LIKE of the database folds it the same
        QTest::newRow("lower case finds upper") << "црб" << Keys{1, 3, 6} << true;
        QTest::newRow("upper case finds lower") << "ЦРБ" << Keys{1, 3, 6} << true;
        QTest::newRow("Ё as ё") << "ёЛК" << Keys{1} << true;
        // One letter matches two here, so comparing letter by letter would miss row 5. The
        // database's LIKE is not asked to agree.
        QTest::newRow("full folding: ß as ss") << "STRASSE" << Keys{5} << false;
        // `countByLike` looks at three text columns alone, so matches in dates, times and numbers
        // cannot be compared with it.
        QTest::newRow("a date as shown") << "12.01.2004" << Keys{1} << false;
        QTest::newRow("a time as shown") << "23:00" << Keys{6} << false;
        QTest::newRow("a number as shown") << "30" << Keys{5} << false;
        QTest::newRow("nothing") << "жжж" << Keys{} << true;
    }
    void filtersByShownText()
    {
        QFETCH(QString, text);
        QFETCH(Keys, kept);
        QFETCH(bool, byLike);
        auto ds = cases();
        // The test's own count: the rows whose shown text holds the text,
        // both folded as ICU folds in full (for these letters as Qt does, ß
        // aside).
        auto fold = [](QString s) { return s.toCaseFolded().replace(QChar(0xDF), QLatin1String("ss")); };
        // Counted before the filter is set, while all six rows can still be read through the
        // dataset.
        int own = 0;
        for (int r = 0; r < ds->recordCount(); ++r) {
            bool holds = false;
            for (int f = 0; f < ds->fieldCount(); ++f)
                holds = holds || fold(ds->rowDisplayText(r, f)).contains(fold(text));
            // Adds 0 or 1, so a row with several matching fields counts once.
            own += holds;
        }
        ds->setTextFilter(text);
        QCOMPARE(shownKeys(*ds), kept);
        QCOMPARE(ds->recordCount(), own);
        // The count without the filter stays at 6 however few rows are shown.
        QCOMPARE(ds->unfilteredCount(), 6);
        QVERIFY(ds->isTextFiltered());
        if (byLike)
            QCOMPARE(ds->recordCount(), countByLike(text));
        QCOMPARE(ds->isEmpty(), kept.isEmpty());
        // With no row left the dataset stands at its end at once; otherwise the cursor is on a
        // shown row and not past it.
        QCOMPARE(ds->eof(), kept.isEmpty());
        // An empty text lifts the filter, and the rows come back in the statement's order.
        ds->setTextFilter(QString());
        QCOMPARE(shownKeys(*ds), (Keys{1, 2, 3, 4, 5, 6}));
    }

    // Filter and sort are combined, and the cursor must step through the result, not through the
    // rows as they were read.
    void movesWalkTheShownOrder()
    {
        auto ds = cases();
        ds->setTextFilter(QStringLiteral("ов")); // Яковлев, Абрамов, баранов, Ежов, Иванов
        // Case is ignored in sorting: баранов (4) lands between Ежов (5) and Абрамов (3). By
        // character code its small letter would put it first in descending order.
        ds->sortBy(QStringLiteral("ФИО_больного"), Qt::DescendingOrder);
        QCOMPARE(shownKeys(*ds), (Keys{2, 6, 5, 4, 3}));
        Keys walked;
        for (ds->first(); !ds->eof(); ds->next())
            walked << currentKey(*ds);
        QCOMPARE(walked, shownKeys(*ds));
        // The step that sets `eof` leaves the cursor on the last row, so key 3 can still be read
        // after the loop.
        QCOMPARE(currentKey(*ds), 3);
        ds->first();
        QVERIFY(ds->bof());
        QCOMPARE(currentKey(*ds), 2);
        // Stepping back from the first row stays there and keeps `bof` set.
        ds->prior();
        QVERIFY(ds->bof());
        // `last` sets `eof` by itself, without a further `next`; the `prior` below clears it again
        // and moves to key 4.
        ds->last();
        QVERIFY(ds->eof());
        QCOMPARE(currentKey(*ds), 3);
        ds->prior();
        QCOMPARE(currentKey(*ds), 4);
        QVERIFY(!ds->bof() && !ds->eof());
    }

    void currentRowStaysWhereShown_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("index"); // of the current row afterwards
        // Sorted by name and filtered, the rows are {3, 1, 6}, so key 6 is found at index 2.
        QTest::newRow("still shown") << "црб" << 6 << 2;
        // Key 6 does not match, so the cursor falls to the first shown row, which is key 5.
        QTest::newRow("filtered out: the first") << "Straße" << 5 << 0;
    }
    void currentRowStaysWhereShown()
    {
        QFETCH(QString, filter);
        QFETCH(int, current);
        QFETCH(int, index);
        auto ds = cases();
        // Indexes start at 0 and the table is still in key order, so index 5 is key 6.
        ds->moveTo(5); // Иванов, key 6
        ds->sortBy(QStringLiteral("ФИО_больного"), Qt::AscendingOrder);
        QCOMPARE(currentKey(*ds), 6);
        // The names in ascending order are {3, 4, 5, 1, 6, 2}: the cursor followed its row from
        // index 5 to 4.
        QCOMPARE(ds->currentIndex(), 4);
        QVERIFY(!ds->bof() && !ds->eof());
        ds->setTextFilter(filter);
        QCOMPARE(currentKey(*ds), current);
        QCOMPARE(ds->currentIndex(), index);
        // `bof` is expected just when the current row was lost and the cursor put on the first
        // one; a row that stays shown does not set it.
        QCOMPARE(ds->bof(), index == 0 && current != 6);
    }

    void refreshAndReopenBringBackTheStatement_data()
    {
        QTest::addColumn<bool>("reopen");
        QTest::newRow("refresh") << false;
        QTest::newRow("reopen") << true;
    }
    void refreshAndReopenBringBackTheStatement()
    {
        QFETCH(bool, reopen);
        auto ds = cases();
        ds->sortBy(QStringLiteral("дата_отравления"), Qt::DescendingOrder);
        ds->setTextFilter(QStringLiteral("ов"));
        // The order by date is {3, 1, 6, 2, 5, 4}, and the filter takes out key 1.
        QCOMPARE(shownKeys(*ds), (Keys{3, 6, 2, 5, 4}));
        QSignalSpy changed(ds.get(), &Dataset::sortAndFilterChanged);
        if (reopen) {
            ds->close();
            ds->open();
        } else {
            ds->refresh();
        }
        QCOMPARE(shownKeys(*ds), (Keys{1, 2, 3, 4, 5, 6}));
        QCOMPARE(ds->sortField(), -1);
        QCOMPARE(ds->textFilter(), QString());
        QCOMPARE(ds->unfilteredCount(), 6);
        // Listeners must hear that sort and filter are gone; how many signals that takes is left
        // open.
        QVERIFY(changed.count() >= 1);
    }

    void writesUnderSortAndFilter()
    {
        auto ds = cases();
        KeyHook hook;
        // The hook is handed over by address and must live through all the writes below.
        ds->setStoreHook(&hook);
        ds->sortBy(QStringLiteral("ФИО_больного"), Qt::AscendingOrder);
        ds->setTextFilter(QStringLiteral("црб"));
        QCOMPARE(shownKeys(*ds), (Keys{3, 1, 6}));
        // An edit that no longer matches leaves the row shown where it is.
        ds->moveTo(1);
        ds->edit();
        ds->setValue(QStringLiteral("адрес_части"), QStringLiteral("поликлиника"));
        ds->post();
        QCOMPARE(shownKeys(*ds), (Keys{3, 1, 6}));
        QCOMPARE(currentKey(*ds), 1);
        // An inserted row stays shown, at the place it was inserted.
        ds->insert();
        // The row goes in before the current one, key 1 at index 1, and only its name is set, so
        // nothing the test writes matches the filter.
        ds->setValue(QStringLiteral("ФИО_больного"), QStringLiteral("Новиков"));
        ds->post();
        // After the post the new row is current and already carries the key the database gave it.
        const int added = currentKey(*ds);
        QVERIFY(added > 6);
        QCOMPARE(shownKeys(*ds), (Keys{3, added, 1, 6}));
        QCOMPARE(ds->unfilteredCount(), 7);
        // The shown rows are {3, added, 1, 6}, so index 3 is key 6.
        ds->moveTo(3);
        ds->remove();
        QCOMPARE(shownKeys(*ds), (Keys{3, added, 1}));
        QCOMPARE(ds->unfilteredCount(), 6);
        // One call for each write, in order: the edit of 1, the insert, the removal of 6. Sorting,
        // filtering and moving store nothing.
        QCOMPARE(hook.seen, (Keys{1, added, 6}));
        // Asks the database itself, past the dataset, whether the edit was stored.
        QCOMPARE(m_db->scalar("SELECT COUNT(*) FROM T WHERE адрес_части = 'поликлиника'").toInt(), 2);
        // Sorting again takes the new row to its place; refresh brings all.
        ds->sortBy(QStringLiteral("ФИО_больного"), Qt::DescendingOrder);
        // Sorting reorders the rows now shown but does not filter them again: key 1 stays although
        // its address no longer matches.
        QCOMPARE(shownKeys(*ds), (Keys{added, 1, 3}));
        ds->refresh();
        QCOMPARE(shownKeys(*ds), (Keys{1, 2, 3, 4, 5, added}));
    }

    // Sort and filter must survive the master's moves, each of which brings the detail a different
    // set of rows.
    void detailSortsAndFiltersWithinItsMaster()
    {
        m_db->exec("INSERT INTO diagnoz (ID, Название) VALUES (1, 'Алкоголь'), (2, 'Грибы')");
        m_db->exec("INSERT INTO T (Код_записи, Код_болезни, ФИО_больного) VALUES (1, 1, 'Яковлев'), "
                   "(2, 2, 'Петров'), (3, 1, 'Абрамов'), (4, 2, 'Андреев'), (5, 1, 'Ежов')");
        m_db->advanceKeys();
        Dataset master(Dataset::Kind::Table, QStringLiteral("ADOTable2"), m_conn.get());
        master.setTableName(QStringLiteral("diagnoz"));
        DataSource masterSource(QStringLiteral("DataSource3"));
        masterSource.setDataset(&master);
        Dataset detail(Dataset::Kind::Table, QStringLiteral("ADOTable1"), m_conn.get());
        detail.setTableName(QStringLiteral("T"));
        // Ties Код_болезни of T to ID of diagnoz, so with the master on ID 1 the detail shows keys
        // 1, 3 and 5.
        detail.setMasterLink(&masterSource, QStringLiteral("Код_болезни"), QStringLiteral("ID"));
        master.open();
        detail.open();
        QCOMPARE(shownKeys(detail), (Keys{1, 3, 5}));
        detail.sortBy(QStringLiteral("ФИО_больного"), Qt::AscendingOrder);
        QCOMPARE(shownKeys(detail), (Keys{3, 5, 1}));
        master.next();
        // The rows of ID 2 are read as 2, 4 but shown as 4, 2, since Андреев comes before Петров:
        // the sort was applied again after the move.
        QCOMPARE(shownKeys(detail), (Keys{4, 2}));
        detail.setTextFilter(QStringLiteral("ЕВ"));
        QCOMPARE(shownKeys(detail), (Keys{4}));
        QCOMPARE(detail.unfilteredCount(), 2);
        master.prior();
        // Of Яковлев, Абрамов and Ежов only the first holds "ев", so the filter too was applied to
        // the new rows.
        QCOMPARE(shownKeys(detail), (Keys{1}));
        QCOMPARE(detail.unfilteredCount(), 3);
        QVERIFY(detail.bof());
        // A row inserted into the filtered detail still belongs to the master.
        detail.insert();
        detail.setValue(QStringLiteral("ФИО_больного"), QStringLiteral("Быков"));
        detail.post();
        // The test never sets this field; the insert took the value 1 from the master's current
        // row.
        QCOMPARE(detail.value(QStringLiteral("Код_болезни")).toInt(), 1);
        // Быков does not hold "ев" but is shown as a freshly inserted row, beside Яковлев.
        QCOMPARE(detail.recordCount(), 2);
        detail.clearSortAndFilter();
        QCOMPARE(detail.recordCount(), 4);
        QCOMPARE(detail.sortField(), -1);
    }

    void refusesWhatIsNoField()
    {
        auto ds = cases();
        try {
            // Valid indexes end at `fieldCount() - 1`, so this is the first one out of range.
            ds->sortByField(ds->fieldCount(), Qt::AscendingOrder);
            // Reached only if nothing was thrown; `QFAIL` then marks the failure and returns. An
            // exception of another type is not caught here and fails the test as well.
            QFAIL("no error");
        } catch (const DatasetError &) {
        }
        // A closed dataset has no rows to filter, so setting a text is an error and not something
        // kept for the next open.
        ds->close();
        try {
            ds->setTextFilter(QStringLiteral("а"));
            QFAIL("no error");
        } catch (const DatasetError &) {
        }
    }
};

// These tests open no window, so a core application is enough and no display is needed.
QTEST_GUILESS_MAIN(TestDatasetOrder)
#include "test_datasetorder.moc"
