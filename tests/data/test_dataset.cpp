// The dataset layer on a real database through unixODBC: an SQLite file with
// the SQLite ODBC driver, or a PostgreSQL database with its Unicode driver
// (TOXBASE_TEST_BACKEND=postgres).
#include "connection.h"
#include "datamodule2.h"
#include "dataset.h"
#include "datasource.h"
#include "dbsetup.h"
#include "errors.h"
#include "testdb.h"
#include "waitcursor.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

namespace
{
// Runs `f` and reduces its outcome to one string, so that a test can compare refusals and
// successes in the same way. Only TbError and what derives from it is caught; another exception
// leaves this function and reaches the test.
QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const TbError &e) {
        return e.message();
    }
    // A marker rather than an empty string, so that success cannot be mistaken for an error whose
    // message is empty. Tests compare with this exact text, so the two have to change together.
    return QStringLiteral("<no error>");
}

// Text typed into an editor of one field and not handed over yet, as a
// single-field editor holds it until the row is posted or the editor left.
class TypedText : public PendingTextSource
{
  public:
    // Registers itself with the dataset for as long as it lives, and the destructor takes it out
    // again. It keeps a reference to the dataset, so it must be declared after the dataset and
    // thereby destroyed before it.
    TypedText(Dataset &ds, const QString &field, const QString &text) : m_ds(ds), m_field(field), m_text(text)
    {
        ds.addPendingTextSource(this);
    }
    ~TypedText() override { m_ds.removePendingTextSource(this); }
    // Moves the typed text into the row being edited. Either the row takes the text and `pending`
    // goes false, or an exception leaves and `pending` stays true, so text that was not accepted
    // still counts as not handed over.
    void commitPendingText() override
    {
        // Once handed over, the text is not written a second time, so the source can stay
        // registered while the test goes on to edit other rows. Outside edit and insert mode there
        // is no row that could take it.
        if (!pending || !m_ds.isEditing())
            return;
        // setText answers false for text that does not fit the field's type, such as letters in a
        // number. The exception turns that answer into a failure that stops whatever operation
        // asked for the text.
        if (!m_ds.setText(m_ds.requireField(m_field), m_text))
            throw DatasetError(m_ds.name(),
                               QStringLiteral("'%1' не является допустимым значением").arg(m_text));
        pending = false;
    }
    // Public because masterEventSettlesDetail reads it, to tell text that was handed over from
    // text that was merely dropped.
    bool pending = true;

  private:
    Dataset &m_ds;
    QString m_field, m_text;
};
} // namespace

// Every test works on a database and a connection of its own: init() makes them and cleanup()
// drops them, for each data row as well as for each plain test. Datasets are locals of the tests
// and are given the raw connection pointer, so they must be gone before cleanup() runs.
class TestDataset : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDb> m_db;
    // Declared after m_db, so that it is also destroyed first and the connection is closed before
    // its database goes.
    std::unique_ptr<Connection> m_conn;

    // Replaces database and connection together. The string set on the connection is the program's
    // own one, so the tests pass through the same data source as the data module does.
    void freshDb(TestDb::Fill fill = TestDb::Fill::Empty)
    {
        // The old connection goes before the fixture it points at is replaced.
        m_conn.reset();
        m_db = std::make_unique<TestDb>(fill);
        m_conn = std::make_unique<Connection>(QStringLiteral("ADOConnection1"));
        m_conn->setConnectionString(TDataModule2::ConnectionString);
        m_conn->openWith(QString(), QString());
    }
    // Returns the dataset closed. Several tests set a master link on it or check the refusals of a
    // closed dataset before they open it.
    std::unique_ptr<Dataset> table(const QString &name, const QString &t)
    {
        auto ds = std::make_unique<Dataset>(Dataset::Kind::Table, name, m_conn.get());
        ds->setTableName(t);
        return ds;
    }
    // Chooses the expected texts and counts where the two databases differ, above all in the
    // wording of errors, which comes from the server or driver.
    bool onPostgres() const { return m_db->backend() == TestDb::Backend::PostgreSQL; }
    // A table of the test's own, written like db/schema.sql.
    void createTable(const QString &sql)
    {
        // The statements are written with AUTOINCREMENT, which PostgreSQL does not know, so they
        // have to be rendered for the database in use before they run.
        m_db->exec(dbsetup::renderSchema(sql, onPostgres() ? dbsetup::Flavour::PostgreSQL
                                                           : dbsetup::Flavour::SQLite));
    }
    // Returns the query closed, like table(). The statement may contain line breaks; queryErrors
    // relies on that.
    std::unique_ptr<Dataset> query(const QString &name, const QString &sql)
    {
        auto ds = std::make_unique<Dataset>(Dataset::Kind::Query, name, m_conn.get());
        ds->addSql(sql);
        return ds;
    }
    // Three diagnoses; cases 2 of diagnosis 1 (keys out of order), 1 of 2, none of 3.
    void fillSmall()
    {
        m_db->exec("INSERT INTO diagnoz (ID, Название) VALUES (1,'Алкоголь'),(2,'Грибы'),(3,'Ртуть')");
        // The case with the lowest key belongs to diagnosis 2, so the two possible orders differ:
        // 10, 11, 12 by key, but 11, 12, 10 by diagnosis. The dates cover midnight, a time within
        // the same day, and none at all.
        m_db->exec("INSERT INTO T (Код_записи, Код_болезни, ФИО_больного, дата_отравления) VALUES "
                   "(10, 2, 'Петров', '2004-01-12 00:00:00'),"
                   "(11, 1, 'Иванов', '2004-01-12 10:30:00'),"
                   "(12, 1, 'Сидоров', NULL)");
        // Rows inserted with explicit keys do not move a PostgreSQL sequence, so a later generated
        // key could repeat one of them. This has to follow the inserts and come before a test lets
        // the database choose a key.
        m_db->advanceKeys();
    }

  private slots:
    // Qt Test calls this before each test function and again before each of its data rows, so no
    // row sees what an earlier one wrote.
    void init() { freshDb(); }
    void cleanup()
    {
        // Connection first, then the database. Qt Test calls cleanup() after a failed test too, so
        // the next one does not inherit an open connection.
        m_conn.reset();
        m_db.reset();
    }

    // ---- states, flags and the settle rules

    void moves_data()
    {
        QTest::addColumn<int>("rows");
        // One letter per move: n for next, p for prior, f for first, l for last. `cur` counts from
        // 0 and is -1 when there is no row.
        QTest::addColumn<QString>("ops");
        QTest::addColumn<int>("cur");
        QTest::addColumn<bool>("bof");
        QTest::addColumn<bool>("eof");
        // With no rows both flags are true at once, so a loop that runs until eof() ends before
        // its first step.
        QTest::newRow("open empty") << 0 << "" << -1 << true << true;
        QTest::newRow("open") << 3 << "" << 0 << true << false;
        QTest::newRow("next") << 3 << "n" << 1 << false << false;
        // Arriving on the last row does not yet set eof; only the attempt to go beyond it does.
        // This lets a loop of next() until eof() visit the last row too.
        QTest::newRow("next to last") << 3 << "nn" << 2 << false << false;
        // The third next finds no row: the index stays at 2 and eof alone reports it.
        QTest::newRow("next past last") << 3 << "nnn" << 2 << false << true;
        // Unlike arriving there by next, last() sets eof at once.
        QTest::newRow("last") << 3 << "l" << 2 << false << true;
        QTest::newRow("last prior") << 3 << "lp" << 1 << false << false;
        QTest::newRow("prior from first") << 3 << "p" << 0 << true << false;
        QTest::newRow("first after last") << 3 << "lf" << 0 << true << false;
        QTest::newRow("first empty") << 0 << "f" << -1 << true << true;
        QTest::newRow("last empty") << 0 << "l" << -1 << true << true;
        QTest::newRow("next empty") << 0 << "n" << -1 << true << true;
        // On the only row the index stays at 0, yet bof is cleared and eof set. The two flags
        // record the last attempted move and cannot be worked out from the index.
        QTest::newRow("single next") << 1 << "n" << 0 << false << true;
        QTest::newRow("single prior") << 1 << "p" << 0 << true << false;
    }
    void moves()
    {
        QFETCH(int, rows);
        QFETCH(QString, ops);
        // The keys are left to the database; only the number of rows matters here.
        for (int i = 0; i < rows; ++i)
            m_db->exec(QStringLiteral("INSERT INTO diagnoz (Название) VALUES ('д%1')").arg(i));
        auto ds = table("ADOTable2", "diagnoz");
        ds->open();
        for (QChar op : ops) {
            switch (op.toLatin1()) {
            case 'n':
                ds->next();
                break;
            case 'p':
                ds->prior();
                break;
            case 'f':
                ds->first();
                break;
            case 'l':
                ds->last();
                break;
            }
        }
        QTEST(ds->currentIndex(), "cur");
        QTEST(ds->bof(), "bof");
        QTEST(ds->eof(), "eof");
        QCOMPARE(ds->state(), DatasetState::Browse);
    }

    // Walks one dataset through closed, browse, insert and edit and checks at each stage what it
    // refuses. The order matters, since each block starts from the state the one before it left.
    // The messages are compared whole, with the dataset's name in front.
    void statesAndRefusals()
    {
        auto ds = table("ADOTable2", "diagnoz");
        QCOMPARE(errorOf([&] { ds->next(); }),
                 QString("ADOTable2: Операция не может быть выполнена над закрытым набором данных"));
        ds->open();
        QCOMPARE(errorOf([&] { ds->post(); }),
                 QString("ADOTable2: Набор данных не находится в режиме редактирования или вставки"));
        QCOMPARE(errorOf([&] { ds->remove(); }),
                 QString("ADOTable2: Невозможно выполнить операцию над пустым набором данных"));
        // Writing a field does not start an edit by itself; the caller has to ask for edit or
        // insert first.
        QCOMPARE(errorOf([&] { ds->setAsNumber("ID", 1); }),
                 QString("ADOTable2: Набор данных не находится в режиме редактирования или вставки"));
        // Edit on an empty dataset inserts.
        ds->edit();
        QCOMPARE(ds->state(), DatasetState::Insert);
        ds->setValue("Название", "Ртуть");
        ds->post();
        QCOMPARE(ds->state(), DatasetState::Browse);
        QCOMPARE(ds->recordCount(), 1);
        ds->edit();
        QCOMPARE(ds->state(), DatasetState::Edit);
        ds->cancel();
        QCOMPARE(ds->state(), DatasetState::Browse);
        // Delete while inserting only drops the new row.
        ds->insert();
        // The new row counts from the moment of insert(), although the table in the database still
        // has one row. The next remove() takes back only this unposted row, and the one after that
        // deletes the stored row.
        QCOMPARE(ds->recordCount(), 2);
        ds->remove();
        QCOMPARE(ds->recordCount(), 1);
        QCOMPARE(m_db->scalar("SELECT COUNT(*) FROM diagnoz").toInt(), 1);
        ds->remove();
        QCOMPARE(ds->recordCount(), 0);
        QVERIFY(ds->bof() && ds->eof());
        QCOMPARE(m_db->scalar("SELECT COUNT(*) FROM diagnoz").toInt(), 0);
        QCOMPARE(errorOf([&] { ds->value("нет_такого"); }),
                 QString("ADOTable2: Поле 'нет_такого' не найдено"));
    }

    // Checks what becomes of a row in edit or insert mode when the dataset is moved or closed
    // without post() or cancel(). The outcome depends on whether the row was changed, and closing
    // differs from moving.
    void settleRules()
    {
        fillSmall();
        auto ds = table("ADOTable1", "T");
        ds->open();
        // A modified row is posted by the move.
        ds->edit();
        ds->setValue("ФИО_больного", "Петров-Водкин");
        // The dataset opened on case 10, the first by key, so that is the row this move has to
        // write.
        ds->next();
        QCOMPARE(m_db->scalar("SELECT ФИО_больного FROM T WHERE Код_записи=10").toString(),
                 QString("Петров-Водкин"));
        // An untouched edit is dropped: nothing written, browse mode.
        ds->edit();
        ds->prior();
        QCOMPARE(ds->state(), DatasetState::Browse);
        // An untouched new row is dropped, a typed one posted.
        ds->insert();
        ds->next();
        // Back to the three rows of fillSmall: the new row left both the dataset and the count,
        // and nothing reached the table.
        QCOMPARE(ds->recordCount(), 3);
        QCOMPARE(m_db->scalar("SELECT COUNT(*) FROM T").toInt(), 3);
        ds->insert();
        ds->setValue("ФИО_больного", "Новиков");
        ds->first();
        QCOMPARE(ds->recordCount(), 4);
        QCOMPARE(m_db->scalar("SELECT COUNT(*) FROM T WHERE ФИО_больного='Новиков'").toInt(), 1);
        // Close drops what is pending.
        ds->edit();
        ds->setValue("ФИО_больного", "Забытов");
        ds->close();
        QCOMPARE(m_db->scalar("SELECT COUNT(*) FROM T WHERE ФИО_больного='Забытов'").toInt(), 0);
    }

    // An inserted row takes the current position and pushes the current row down, and post()
    // leaves it there. With Иванов at index 1, the new row gets index 1 and Иванов index 2.
    void insertPositionAndGeneratedKey()
    {
        fillSmall();
        auto ds = table("ADOTable1", "T");
        ds->open();
        ds->next(); // on Иванов (11)
        ds->insert();
        QCOMPARE(ds->currentIndex(), 1);
        ds->setValue("ФИО_больного", "Д'Артаньян");
        ds->setValue("дата_отравления", QDateTime(QDate(2004, 1, 12), QTime(0, 0)));
        ds->post();
        // No key was given, so this one came from the database and was read back by the post.
        // Later posts and refreshes can find the row only by such a key.
        const QVariant key = ds->value("Код_записи");
        QVERIFY(!key.isNull());
        QCOMPARE(key.toLongLong(), m_db->scalar("SELECT MAX(Код_записи) FROM T").toLongLong());
        QCOMPARE(ds->currentIndex(), 1);
        QCOMPARE(ds->rowValue(2, ds->fieldIndex("ФИО_больного")).toString(), QString("Иванов"));
        // Dates are stored in the canonical text form, whatever the driver would bind.
        QCOMPARE(
            m_db->scalar(
                    QStringLiteral("SELECT дата_отравления FROM T WHERE Код_записи=%1").arg(key.toLongLong()))
                .toDateTime(),
            QDateTime(QDate(2004, 1, 12), QTime(0, 0)));
        // The comparison as date and time above would also accept another spelling of the same
        // moment. Date literals in statements become texts such as '2004-01-12 00:00:00', and
        // SQLite compares them with the stored value as text, so the stored spelling has to match
        // exactly.
        QCOMPARE(
            m_db->scalar(QStringLiteral("SELECT CAST(дата_отравления AS TEXT) FROM T WHERE Код_записи=%1")
                             .arg(key.toLongLong()))
                .toString(),
            QString("2004-01-12 00:00:00"));
        // Append puts the row after the last one.
        ds->append();
        // Three rows from fillSmall and the one posted above make four, so the appended one has
        // index 4. Cancelling goes to the last remaining row, index 3, and not back to index 1
        // where the dataset stood before.
        QCOMPARE(ds->currentIndex(), 4);
        ds->cancel();
        QCOMPARE(ds->currentIndex(), 3);
    }

    // A post refused by the database must leave the dataset in insert mode with the typed values,
    // so that the user can complete the row and post again. The column `n` is left out first to
    // provoke the refusal and filled in afterwards.
    void refusedPostKeepsValues()
    {
        createTable("CREATE TABLE strict_t (ID INTEGER PRIMARY KEY AUTOINCREMENT, n TEXT NOT NULL)");
        auto ds = table("ADOTable9", "strict_t");
        ds->open();
        ds->insert();
        ds->setValue("ID", 5);
        const QString refusal = errorOf([&] { ds->post(); });
        // Each database words the refusal itself, so only a characteristic part is looked for.
        QVERIFY2(refusal.contains(onPostgres() ? "violates not-null constraint" : "NOT NULL"),
                 qPrintable(refusal));
        QCOMPARE(ds->state(), DatasetState::Insert);
        // The key given before the refusal is still in the row, and the second post stores the row
        // under it.
        QCOMPARE(ds->value("ID").toInt(), 5);
        ds->setValue("n", "есть");
        ds->post();
        QCOMPARE(m_db->scalar("SELECT n FROM strict_t WHERE ID=5").toString(), QString("есть"));
    }

    // ---- master-detail

    void masterDetail()
    {
        fillSmall();
        auto master = table("ADOTable2", "diagnoz");
        DataSource src("DataSource3");
        src.setDataset(master.get());
        auto detail = table("ADOTable1", "T");
        // The arguments are the master's data source, the detail's own field and the master's
        // field it must equal.
        detail->setMasterLink(&src, "Код_болезни", "ID");

        // Opened before its master: all rows, ordered by the link field.
        detail->open();
        QCOMPARE(detail->recordCount(), 3);
        // Case 10 has the lowest key but belongs to diagnosis 2, so it comes last only if the rows
        // are ordered by the link field and not by key.
        QCOMPARE(detail->rowValue(2, detail->fieldIndex("Код_болезни")).toInt(), 2);

        master->open(); // on diagnosis 1
        QCOMPARE(detail->recordCount(), 2);
        QCOMPARE(detail->currentIndex(), 0);
        detail->next();
        master->next(); // diagnosis 2: filter changed, back to the first row
        QCOMPARE(detail->recordCount(), 1);
        QCOMPARE(detail->value("ФИО_больного").toString(), QString("Петров"));
        master->next(); // diagnosis 3: no cases
        QVERIFY(detail->isEmpty());
        QVERIFY(detail->bof() && detail->eof());
        detail->last(); // nothing happens, nothing said
        QVERIFY(detail->isEmpty());
        // A case inserted here gets the diagnosis's ID, and stays after the post.
        detail->insert();
        QCOMPARE(detail->value("Код_болезни").toInt(), 3);
        // The link value filled in by the dataset does not count as a change. Otherwise each new
        // row under a master would look typed and would be posted instead of dropped when the
        // master moves.
        QVERIFY(!detail->isModified());
        detail->setValue("ФИО_больного", "Ртутный");
        detail->post();
        QCOMPARE(detail->recordCount(), 1);
        QCOMPARE(m_db->scalar("SELECT Код_болезни FROM T WHERE ФИО_больного='Ртутный'").toInt(), 3);

        // A pending changed case is posted when the master moves; an untouched new one dropped.
        master->first();
        detail->edit();
        detail->setValue("ФИО_больного", "Иванов-2");
        master->next();
        // The master stood on diagnosis 1 and the detail on its first case, number 11. The
        // master's move wrote that case before the detail was filtered for diagnosis 2.
        QCOMPARE(m_db->scalar("SELECT ФИО_больного FROM T WHERE Код_записи=11").toString(),
                 QString("Иванов-2"));
        detail->insert();
        master->prior();
        // Three cases from fillSmall and Ртутный make four; the untouched new row added none. The
        // master is back on diagnosis 1, hence two cases in the next check.
        QCOMPARE(m_db->scalar("SELECT COUNT(*) FROM T").toInt(), 4);
        QCOMPARE(detail->recordCount(), 2);

        // Master inserting: no rows.
        master->insert();
        // A master row being inserted has no key yet, so no detail row can belong to it.
        // Cancelling brings back the rows of the previous master row.
        QVERIFY(detail->isEmpty());
        master->cancel();
        QCOMPARE(detail->recordCount(), 2);

        // Closed master: all rows.
        master->close();
        QCOMPARE(detail->recordCount(), 4);
    }

    // A detail's rows stay with their master rows through every write: a
    // changed link moves a row to its new master row, a deleted row is under
    // none, a refused write leaves it where it was, and with the master
    // closed all rows are in link order, equal links in the order read.
    void detailRowsFollowTheirWrites()
    {
        // The test keeps a model of its own, a list of keys with their links, and applies each
        // change to it as well. After each step every diagnosis is visited and the dataset's view
        // compared with the model's.
        fillSmall();
        // The cases are now 11, 12 and 15 under diagnosis 1, 10 and 14 under 2, none under 3, and
        // 13 without a link.
        m_db->exec("INSERT INTO T (Код_записи, Код_болезни, ФИО_больного) VALUES "
                   "(13, NULL, 'Без диагноза'), (14, 2, 'Орлов'), (15, 1, 'Зайцев')");
        m_db->advanceKeys();
        auto master = table("ADOTable2", "diagnoz");
        DataSource src("DataSource3");
        src.setDataset(master.get());
        auto detail = table("ADOTable1", "T");
        detail->setMasterLink(&src, "Код_болезни", "ID");
        detail->open();
        // The indexes are taken from the detail but are also used on the plain dataset below,
        // which reads the same table and so has the same fields.
        const int keyF = detail->fieldIndex("Код_записи");
        const int linkF = detail->fieldIndex("Код_болезни");

        // What the detail should hold: its rows in the order read, with their links.
        struct Held {
            int key;
            QVariant link;
        };
        // The order read: the same statement through a dataset without a link.
        std::vector<Held> held;
        {
            // The block ends this dataset's life once its rows are copied, so it plays no part in
            // the writes that follow.
            auto plain = table("Plain", "T");
            plain->open();
            for (int i = 0; i < plain->recordCount(); ++i)
                held.push_back({plain->rowValue(i, keyF).toInt(), plain->rowValue(i, linkF)});
        }
        auto keysShown = [&] {
            QList<int> keys;
            for (int i = 0; i < detail->recordCount(); ++i)
                keys << detail->rowValue(i, keyF).toInt();
            return keys;
        };
        // Closed master first: the detail's own order is the link order.
        QCOMPARE(detail->rowValue(0, linkF), QVariant());
        // Six rows in link order: 13 without a link, then 11, 12, 15, then 10 and 14. Index 0
        // therefore has no link and index 5 belongs to diagnosis 2. Null links come first on both
        // databases, although PostgreSQL by default sorts them last.
        QCOMPARE(detail->rowValue(5, linkF).toInt(), 2);
        master->open();
        // The rows read, held in the order read; the expected view of one master row.
        std::vector<Held> order = held;
        // A case without a link matches no diagnosis. The keys keep the model's order, so the
        // comparison also checks the order of the rows and not just which ones are there.
        auto expected = [&](int id) {
            QList<int> keys;
            for (const Held &h : order)
                if (!h.link.isNull() && h.link.toInt() == id)
                    keys << h.key;
            return keys;
        };
        // Visits diagnoses 1 to 3, at master rows 0 to 2, and compares the keys shown under each.
        // It leaves the master on diagnosis 3, so a step that needs another one moves there
        // itself.
        auto checkAll = [&](const char *step) {
            for (int id = 1; id <= 3; ++id) {
                if (master->currentIndex() == id - 1)
                    master->moveTo(id % 3); // away first: the detail follows moves
                // For diagnosis 3 at index 2, the detour above goes to row 3 % 3 = 0 before coming
                // back here.
                master->moveTo(id - 1);
                QVERIFY2(master->value("ID").toInt() == id, step);
                const QList<int> shown = keysShown();
                QVERIFY2(
                    shown == expected(id),
                    qPrintable(QStringLiteral("%1, diagnosis %2: %3").arg(step).arg(id).arg(shown.size())));
            }
        };
        // Changes the link in place and keeps the case at its position in the order read, since
        // the dataset must do the same. Keys are unique, so at most one element takes the moved
        // value.
        auto setLink = [&](int key, QVariant link) {
            for (Held &h : order)
                if (h.key == key)
                    h.link = std::move(link);
        };
        checkAll("as read");

        // A case moved to another diagnosis by its post.
        master->moveTo(0);
        const int at = int(keysShown().indexOf(11));
        // Positions in the detail count only the rows shown under the current master row, so the
        // case has to be looked up by its key in that view.
        detail->moveTo(at);
        detail->edit();
        detail->setValue("Код_болезни", 2);
        detail->post();
        // Diagnosis 1 should now show 12 and 15, and diagnosis 2 should show 10, 11, 14: the moved
        // case goes to its place in the order read and not to the end.
        setLink(11, 2);
        checkAll("moved by a post");

        // Deleted: under no diagnosis.
        master->moveTo(1);
        detail->moveTo(int(keysShown().indexOf(14)));
        detail->remove();
        std::erase_if(order, [](const Held &h) { return h.key == 14; });
        checkAll("deleted");

        // Inserted and posted under diagnosis 3; an insert cancelled leaves nothing.
        master->moveTo(2);
        // The link is not set by hand: it comes from the master row, so the model below can take 3
        // for granted.
        detail->insert();
        detail->setValue("ФИО_больного", "Новый");
        detail->post();
        // The key is known only after the post, since the database generates it.
        order.push_back({detail->value("Код_записи").toInt(), 3});
        detail->insert();
        detail->cancel();
        checkAll("inserted");

        // A refused write leaves the case where it was.
        master->moveTo(0);
        detail->moveTo(int(keysShown().indexOf(15)));
        detail->edit();
        detail->setValue("Код_болезни", 3);
        // The function handed to postWith throws, which makes the write fail on both databases
        // without a constraint to provoke it. The changed link is still in the row being edited,
        // so the case must appear under diagnosis 1 again after the cancel.
        QVERIFY_THROWS_EXCEPTION(TbError, detail->postWith([] { throw TbError("отказ"); }));
        detail->cancel();
        checkAll("refused");

        // Another desk moves a case; the refresh reads it under its new diagnosis.
        m_db->exec("UPDATE T SET Код_болезни=3 WHERE Код_записи=10");
        // checkAll left the master on diagnosis 3 while case 10 was held under diagnosis 2. The
        // refresh must therefore reread the rows that are not shown at the moment too, and sort
        // them under their masters again.
        detail->refresh();
        setLink(10, 3);
        checkAll("refreshed");

        // Master closed again: every row, in link order, equal links as read.
        master->close();
        // Null links are smaller than any number and equal to each other. The sort has to be
        // stable, because equal links keep the order read. The result is 13, then 12 and 15, then
        // 11, then 10 and the new case.
        std::stable_sort(order.begin(), order.end(), [](const Held &a, const Held &b) {
            return a.link.isNull() ? !b.link.isNull() : !b.link.isNull() && a.link.toInt() < b.link.toInt();
        });
        QList<int> all;
        for (const Held &h : order)
            all << h.key;
        QCOMPARE(keysShown(), all);
    }

    // A master must not leave its row while the detail's change cannot be stored, or the user
    // would lose sight of a row that was never saved. The CHECK on `v` makes the detail's post
    // fail; the master then has to stay at index 0, and the detail keep its row and text.
    void failedDetailPostStopsMasterMove()
    {
        createTable("CREATE TABLE m (ID INTEGER PRIMARY KEY AUTOINCREMENT)");
        createTable(
            "CREATE TABLE d (K INTEGER PRIMARY KEY AUTOINCREMENT, L INTEGER, v TEXT CHECK (v <> 'плохо'))");
        m_db->exec("INSERT INTO m (ID) VALUES (1),(2)");
        // One detail row under each master row, so a move that went through would show a different
        // row.
        m_db->exec("INSERT INTO d (L, v) VALUES (1,'a'),(2,'b')");
        m_db->advanceKeys();
        auto master = table("M", "m");
        DataSource src("S");
        src.setDataset(master.get());
        auto detail = table("D", "d");
        detail->setMasterLink(&src, "L", "ID");
        master->open();
        detail->open();
        detail->edit();
        detail->setValue("v", "плохо");
        const QString refusal = errorOf([&] { master->next(); });
        QVERIFY2(refusal.contains(onPostgres() ? "violates check constraint" : "CHECK"), qPrintable(refusal));
        QCOMPARE(master->currentIndex(), 0);
        QCOMPARE(detail->state(), DatasetState::Edit);
        QCOMPARE(detail->value("v").toString(), QString("плохо"));
    }

    // Whatever the master does that the detail would follow, the detail's
    // pending row is settled first, typed text included; a refused post
    // stops the master and keeps the row.
    void masterEventSettlesDetail_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<bool>("refused");
        // Eleven events, each run twice: once with a text that the table accepts and once with the
        // text its CHECK refuses.
        for (const char *event : {"edit", "post", "cancel", "field", "refresh", "next", "insert", "close",
                                  "statement", "open", "unbound"}) {
            QTest::newRow(event) << QString(event) << false;
            QTest::newRow(qPrintable(QString(event) + " refused")) << QString(event) << true;
        }
    }
    void masterEventSettlesDetail()
    {
        QFETCH(QString, event);
        QFETCH(bool, refused);
        createTable("CREATE TABLE m (ID INTEGER PRIMARY KEY AUTOINCREMENT, n TEXT)");
        createTable(
            "CREATE TABLE d (K INTEGER PRIMARY KEY AUTOINCREMENT, L INTEGER, v TEXT CHECK (v <> 'плохо'))");
        m_db->exec("INSERT INTO m (ID, n) VALUES (1,'один'),(2,'два')");
        m_db->exec("INSERT INTO d (K, L, v) VALUES (1,1,'a'),(2,1,'a2'),(3,2,'b')");
        m_db->advanceKeys();
        // The order is fixed so that the master opens on ID 1 and `next` leads to ID 2, which the
        // expected counts build on.
        const QString statement = "SELECT * FROM m ORDER BY ID";
        auto master = query("M", statement);
        DataSource src("S");
        src.setDataset(master.get());
        auto detail = table("D", "d");
        detail->setMasterLink(&src, "L", "ID");
        detail->open();
        // For `open`, opening is the event under test, so the master stays closed and the detail
        // starts with all three rows.
        if (event != "open")
            master->open();
        // These events need a master that is already being edited. That is arranged before the
        // detail's edit begins, because a change to the master would settle the detail too early.
        if (event == "post" || event == "cancel" || event == "field") {
            master->edit();
            master->setValue("n", "изменено");
        }
        // Changed behind the dataset's back, so the test can tell a refresh that ran (извне) from
        // one that was stopped (один).
        if (event == "refresh")
            m_db->exec("UPDATE m SET n='извне' WHERE ID=1");
        const int shown = detail->recordCount();
        QCOMPARE(shown, event == "open" ? 3 : 2);
        detail->edit();
        // Remembered now, because after the event the detail may stand on another row or on none.
        // The stored row is then looked up by this key.
        const int key = detail->value("K").toInt();
        // The text exists only in this source and not yet in the row. The dataset sees the row as
        // unmodified, so it can store the text only if it asks its sources before deciding whether
        // there is anything to post.
        TypedText typed(*detail, "v", refused ? "плохо" : "новое");

        const QString error = errorOf([&] {
            if (event == "edit")
                master->edit();
            else if (event == "post")
                master->post();
            else if (event == "cancel")
                master->cancel();
            else if (event == "field")
                master->setValue("n", "другое");
            else if (event == "refresh")
                master->refresh();
            else if (event == "next")
                master->next();
            else if (event == "insert")
                master->insert();
            else if (event == "close")
                master->close();
            else if (event == "statement")
                master->clearSql();
            else if (event == "open")
                master->open();
            else if (event == "unbound")
                src.setDataset(nullptr);
        });
        // Read from the database and not from the detail, which could show the text without having
        // stored it.
        const QString storedV = m_db->scalar(QString("SELECT v FROM d WHERE K=%1").arg(key)).toString();

        if (refused) {
            QVERIFY2(error.contains(onPostgres() ? "violates check constraint" : "CHECK"), qPrintable(error));
            QCOMPARE(detail->state(), DatasetState::Edit);
            QCOMPARE(detail->value("K").toInt(), key);
            // The text did reach the row before the database refused it, so the user still has it
            // to correct.
            QCOMPARE(detail->value("v").toString(), QString("плохо"));
            QVERIFY(storedV != "плохо");
            QCOMPARE(detail->recordCount(), shown); // not filtered anew
            // The master did nothing.
            QCOMPARE(master->isActive(), event != "open");
            // For `unbound` this shows that setDataset(nullptr) gave up before it let go of the
            // master.
            QCOMPARE(src.dataset(), master.get());
            if (master->isActive()) {
                QCOMPARE(master->currentIndex(), 0);
                QCOMPARE(master->sql(), QStringList{statement});
                const bool masterEditing = event == "post" || event == "cancel" || event == "field";
                QCOMPARE(master->state(), masterEditing ? DatasetState::Edit : DatasetState::Browse);
                // An editing master still holds the value set before the event: cancel did not
                // undo it, and the second setValue did not replace it. For refresh it still shows
                // the value first read, although the database already has the other one.
                QCOMPARE(master->value("n").toString(), QString(masterEditing ? "изменено" : "один"));
            }
            QCOMPARE(m_db->scalar("SELECT n FROM m WHERE ID=1").toString(),
                     QString(event == "refresh" ? "извне" : "один"));
            return;
        }

        QVERIFY2(error == "<no error>", qPrintable(error));
        // The source itself was asked and its text accepted; the row was not written by some other
        // way.
        QVERIFY(!typed.pending);
        QCOMPARE(storedV, QString("новое"));
        QCOMPARE(detail->state(), DatasetState::Browse);
        if (event == "edit")
            QCOMPARE(master->state(), DatasetState::Edit);
        if (event == "post")
            QCOMPARE(m_db->scalar("SELECT n FROM m WHERE ID=1").toString(), QString("изменено"));
        if (event == "cancel")
            QCOMPARE(master->value("n").toString(), QString("один"));
        if (event == "field")
            QCOMPARE(master->value("n").toString(), QString("другое"));
        if (event == "refresh")
            QCOMPARE(master->value("n").toString(), QString("извне"));
        // Master row 2 has a single detail row, number 3.
        if (event == "next")
            QCOMPARE(detail->recordCount(), 1);
        if (event == "insert")
            QVERIFY(detail->isEmpty());
        if (event == "open")
            QCOMPARE(detail->recordCount(), 2);
        if (event == "close" || event == "statement" || event == "unbound") {
            // A closed master, or none: all rows, and a new row belongs to no master.
            QCOMPARE(detail->recordCount(), 3);
            // The typed-text source is still registered, but its text was handed over, so it does
            // not write into this new row.
            detail->insert();
            QVERIFY(detail->value("L").isNull());
            // Left unposted on purpose: bringing the master back is the next event that has to
            // settle it.
            detail->setValue("v", "без мастера");
            // Back, on another statement: settled, filtered anew, and new
            // rows take the new master's key.
            if (event == "statement")
                master->addSql("SELECT * FROM m WHERE ID=2");
            // In the `unbound` case the master stayed open and only lost its data source, so
            // binding it again is enough. In the other two it was closed and has to be opened.
            if (event == "unbound")
                src.setDataset(master.get());
            else
                master->open();
            // Posted by the master's return, yet without a link: the row keeps the null it had
            // when it was inserted and does not take the key of the master that arrives.
            QCOMPARE(m_db->scalar("SELECT COUNT(*) FROM d WHERE v='без мастера' AND L IS NULL").toInt(), 1);
            const int masterKey = event == "statement" ? 2 : 1;
            QCOMPARE(master->value("ID").toInt(), masterKey);
            // On the new statement the master has only ID 2, with one detail row; otherwise it
            // stands on ID 1 with two. The row without a link belongs to neither.
            QCOMPARE(detail->recordCount(), masterKey == 2 ? 1 : 2);
            QCOMPARE(detail->currentIndex(), 0);
            detail->insert();
            detail->setValue("v", "после");
            detail->post();
            QCOMPARE(m_db->scalar("SELECT L FROM d WHERE v='после'").toInt(), masterKey);
        }
    }

    // A link whose data source has no dataset behaves like one with a closed master: all rows,
    // ordered by the link field. The keys are inserted out of order, with a null among them, to
    // make that order visible: null first, then 1, 2, 3.
    void masterWithoutDataset()
    {
        m_db->exec("INSERT INTO PDK (Код, Заключение) VALUES (3,'в'),(1,'а'),(NULL,'пусто'),(2,'б')");
        DataSource none("DataSource4");
        auto ds = table("ADOTable5", "PDK");
        ds->setMasterLink(&none, "Код", "ID");
        ds->open();
        QCOMPARE(ds->recordCount(), 4);
        QStringList order;
        for (int i = 0; i < 4; ++i)
            order << ds->rowValue(i, ds->fieldIndex("Заключение")).toString();
        QCOMPARE(order, QStringList({"пусто", "а", "б", "в"}));
        ds->insert();
        QVERIFY(ds->value("Код").isNull());
        ds->setValue("Заключение", "новое");
        ds->post();
        // With no master the new row's link stays null and is stored as null, not as 0 or an empty
        // text.
        QVERIFY(m_db->scalar("SELECT Код FROM PDK WHERE Заключение='новое'").isNull());
    }

    // ---- refresh and other programs

    void otherProgramsAndRefresh()
    {
        fillSmall();
        auto ds = table("ADOTable1", "T");
        ds->open();
        ds->next(); // Иванов
        m_db->exec("INSERT INTO T (Код_болезни, ФИО_больного) VALUES (1, 'Чужой')");
        m_db->exec("UPDATE T SET ФИО_больного='Иванов (исправлено)' WHERE Код_записи=11");
        // The dataset shows the row as it read it; another program's change has no effect until
        // the refresh.
        QCOMPARE(ds->value("ФИО_больного").toString(), QString("Иванов"));
        ds->refresh();
        // The refresh keeps the position on the same case instead of going back to the first row.
        QCOMPARE(ds->currentIndex(), 1);
        QCOMPARE(ds->value("ФИО_больного").toString(), QString("Иванов (исправлено)"));
        QCOMPARE(ds->recordCount(), 3); // the new row appears only on reopening
        ds->close();
        ds->open();
        QCOMPARE(ds->recordCount(), 4);
    }

    // A table's rows come in the order of their key on both databases, also
    // after other programs changed them: PostgreSQL keeps a changed row at
    // the end of its table, and a register reread would move the case there.
    void tableRowsComeInKeyOrder()
    {
        fillSmall();
        m_db->exec("UPDATE T SET ФИО_больного='Петров (исправлено)' WHERE Код_записи=10");
        m_db->exec("UPDATE T SET часть='в/ч 1' WHERE Код_записи=11");
        auto ds = table("ADOTable1", "T");
        ds->open();
        QList<int> keys;
        // eof() turns true only when next() finds no further row, so the loop also collects the
        // last key.
        for (ds->first(); !ds->eof(); ds->next())
            keys << ds->value("Код_записи").toInt();
        QCOMPARE(keys, QList<int>({10, 11, 12}));
        m_db->exec("UPDATE T SET часть='в/ч 2' WHERE Код_записи=10");
        ds->close();
        // Case 10 was the row changed last. On PostgreSQL an unordered read could now return it
        // after the others, and the dataset would open on another case.
        ds->open();
        QCOMPARE(ds->value("Код_записи").toInt(), 10);
    }

    // A statement that asks for no rows runs once, on the desk's own
    // connection: a SET stays off the server's reader, which every window
    // of the desk reads through.
    void statementWithoutRowsRunsOnTheDesksConnection()
    {
        if (!onPostgres())
            QSKIP("SQLite reads each result on a reader of its own, closed after it");
        fillSmall();
        auto path = query("ADOQuery9", "SELECT current_setting('search_path') AS p");
        path->open();
        const QString before = path->value("p").toString();
        path->close();
        auto set = query("ADOQuery8", "SET search_path TO pg_catalog, public");
        // The error reports only that no rows came back; the statement itself has taken effect, as
        // the last lines check.
        QCOMPARE(errorOf([&] { set->open(); }), QString("ADOQuery8: CommandText does not return a result set"));
        path->open();
        // The query reads the setting through the reader, where it has to be unchanged, while the
        // plain QSqlQuery below asks the desk's connection and finds the new one.
        QCOMPARE(path->value("p").toString(), before);
        QSqlQuery q(m_conn->database());
        QVERIFY(q.exec("SHOW search_path") && q.next());
        QCOMPARE(q.value(0).toString(), QString("pg_catalog, public"));
    }

    // A post is refused only if a field changed here has also changed in the database since it was
    // read, or if the row is gone. In both cases the dataset stays in edit mode and keeps the
    // typed values.
    void conflictingPostRefused()
    {
        fillSmall();
        auto ds = table("ADOTable1", "T");
        ds->open();
        ds->edit();
        ds->setValue("ФИО_больного", "Наше");
        m_db->exec("UPDATE T SET ФИО_больного='Их' WHERE Код_записи=10");
        // The dataset read Петров, but the table now holds Их, so storing Наше would silently undo
        // the colleague's change.
        QVERIFY(errorOf([&] { ds->post(); }).startsWith("ADOTable1: Запись изменена другим пользователем"));
        QCOMPARE(ds->state(), DatasetState::Edit);
        QCOMPARE(ds->value("ФИО_больного").toString(), QString("Наше"));
        QCOMPARE(m_db->scalar("SELECT ФИО_больного FROM T WHERE Код_записи=10").toString(), QString("Их"));
        // A change of another field by a colleague does not stop ours, and survives it.
        ds->cancel();
        // Takes over the colleague's value as the one last read; the next edit starts from there.
        ds->refresh();
        ds->edit();
        ds->setValue("часть", "в/ч 1");
        m_db->exec("UPDATE T SET диагноз='уточнён' WHERE Код_записи=10");
        ds->post();
        // Both changes are there, so the post wrote only the field that was changed here and did
        // not put back the old диагноз it had read.
        QCOMPARE(m_db->scalar("SELECT часть || '/' || диагноз FROM T WHERE Код_записи=10").toString(),
                 QString("в/ч 1/уточнён"));
        // A row deleted meanwhile.
        ds->edit();
        ds->setValue("часть", "в/ч 2");
        m_db->exec("DELETE FROM T WHERE Код_записи=10");
        QCOMPARE(errorOf([&] { ds->post(); }),
                 QString("ADOTable1: Запись удалена другим пользователем; изменения не записаны"));
        QCOMPARE(ds->state(), DatasetState::Edit);
    }

    // ---- rows shared between datasets of one table

    // Whether shown row `i` of `a` and row `j` of `b` are one array in memory.
    static bool oneCopy(const Dataset &a, int i, const Dataset &b, int j)
    {
        // Compares addresses, not contents: two rows with equal values held separately count as
        // two copies, which is just what these tests need to tell apart.
        return static_cast<const void *>(a.heldRow(i).constData()) ==
               static_cast<const void *>(b.heldRow(j).constData());
    }

    // The shown row of `ds` whose key is `key`, -1 when there is none.
    static int rowOfKey(const Dataset &ds, int key)
    {
        // A linear search over the rows shown, which is enough for a handful of them. The result
        // changes with each deletion and refresh, so callers look the row up again each time.
        const int f = ds.fieldIndex("Код_записи");
        for (int i = 0; i < ds.recordCount(); ++i)
            if (ds.rowValue(i, f).toInt() == key)
                return i;
        return -1;
    }

    // Datasets of one table hold one copy of a row both read; a write or a
    // deletion through one changes only what that one holds: the other shows
    // the row as it read it until it reads it again.
    void sharedRowsStayEachDatasetsOwn_data()
    {
        QTest::addColumn<bool>("throughQuery");
        QTest::addColumn<bool>("sparseKeys");
        QTest::newRow("post through the table") << false << false;
        QTest::newRow("post through the query") << true << false;
        QTest::newRow("keys far apart") << false << true;
    }
    void sharedRowsStayEachDatasetsOwn()
    {
        QFETCH(bool, throughQuery);
        QFETCH(bool, sparseKeys);
        fillSmall();
        // One key lies far from 11 and 12, so finding shared rows by key must not depend on keys
        // lying close together. The value is still below 2147483647 and thus fits the int used by
        // rowOfKey.
        if (sparseKeys)
            m_db->exec("UPDATE T SET Код_записи=2000000000 WHERE Код_записи=10");
        auto t = table("ADOTable1", "T");
        auto q = query("ADOQuery1", "SELECT * FROM T WHERE Код_болезни = 1");
        t->open();
        q->open();
        QCOMPARE(q->recordCount(), 2);
        for (int key : {11, 12})
            QVERIFY(oneCopy(*q, rowOfKey(*q, key), *t, rowOfKey(*t, key)));

        Dataset &writer = throughQuery ? *q : *t;
        Dataset &other = throughQuery ? *t : *q;
        // Taken from the table but valid for both datasets, since SELECT * returns the same fields
        // in the same order.
        const int f = t->fieldIndex("ФИО_больного");
        writer.moveTo(rowOfKey(writer, 11));
        writer.edit();
        writer.setValue("ФИО_больного", "Иванова");
        writer.post();
        QCOMPARE(writer.rowValue(rowOfKey(writer, 11), f).toString(), QString("Иванова"));
        QCOMPARE(other.rowValue(rowOfKey(other, 11), f).toString(), QString("Иванов"));
        // The write gave the writer a row of its own, while the untouched case 12 is still one
        // array for both. Only the written row is separated, not the whole set.
        QVERIFY(!oneCopy(writer, rowOfKey(writer, 11), other, rowOfKey(other, 11)));
        QVERIFY(oneCopy(writer, rowOfKey(writer, 12), other, rowOfKey(other, 12)));
        writer.moveTo(rowOfKey(writer, 12));
        writer.remove();
        QCOMPARE(rowOfKey(writer, 12), -1);
        // Deleted in the database and in the writer, yet still held by the other dataset, whose
        // row must not vanish along with the writer's.
        QCOMPARE(other.rowValue(rowOfKey(other, 12), f).toString(), QString("Сидоров"));
        // What the other still shows is what it read, and stays so through its moves.
        other.moveTo(rowOfKey(other, 11));
        QCOMPARE(other.value("ФИО_больного").toString(), QString("Иванов"));

        other.refresh();
        QCOMPARE(other.rowValue(rowOfKey(other, 11), f).toString(), QString("Иванова"));
        // The refresh drops a row that is no longer in the table, although it does not add new
        // ones.
        QCOMPARE(rowOfKey(other, 12), -1);
        QCOMPARE(writer.rowValue(rowOfKey(writer, 11), f).toString(), QString("Иванова"));
    }

    // A row another desk changed between two openings is held as the second
    // opening read it, not as the one the first holds; unchanged rows are
    // shared.
    void rowChangedBetweenOpensIsHeldAnew()
    {
        fillSmall();
        auto t = table("ADOTable1", "T");
        t->open();
        m_db->exec("UPDATE T SET ФИО_больного='Иванов-Петров' WHERE Код_записи=11");
        auto q = query("ADOQuery1", "SELECT * FROM T WHERE Код_болезни = 1");
        q->open();
        const int f = t->fieldIndex("ФИО_больного");
        QCOMPARE(q->rowValue(rowOfKey(*q, 11), f).toString(), QString("Иванов-Петров"));
        QCOMPARE(t->rowValue(rowOfKey(*t, 11), f).toString(), QString("Иванов"));
        // Same key but different values: sharing has to compare what was read and not just the
        // key, or the query would show the outdated name.
        QVERIFY(!oneCopy(*q, rowOfKey(*q, 11), *t, rowOfKey(*t, 11)));
        QVERIFY(oneCopy(*q, rowOfKey(*q, 12), *t, rowOfKey(*t, 12)));
        // Closed, a dataset offers nothing; a later one reads its own.
        t->close();
        auto q2 = query("ADOQuery4", "SELECT * FROM T WHERE Код_записи = 11");
        q2->open();
        QCOMPARE(q2->rowValue(0, f).toString(), QString("Иванов-Петров"));
        // With the table closed, the query that is still open is the one left to share case 11
        // with.
        QVERIFY(oneCopy(*q2, 0, *q, rowOfKey(*q, 11)));
    }

    // ---- values

    void displayTexts_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        // The expected texts are built with the default locale, so the test does not depend on the
        // regional settings of the machine it runs on.
        const QLocale l;
        QTest::newRow("empty") << QVariant() << "";
        QTest::newRow("integer") << QVariant(12) << "12";
        QTest::newRow("whole double") << QVariant(12.0) << "12";
        QTest::newRow("fraction") << QVariant(0.5) << l.toString(0.5, 'g', 15);
        // No group separators and no exponent, although the value is a double.
        QTest::newRow("large") << QVariant(1234567.0) << "1234567";
        // A time of exactly midnight stands for a date without a time, so only the date is shown.
        QTest::newRow("midnight") << QVariant(QDateTime(QDate(2004, 1, 12), QTime(0, 0)))
                                  << l.toString(QDate(2004, 1, 12), QLocale::ShortFormat);
        QString lt = l.timeFormat(QLocale::LongFormat);
        // The long time format may end in a time zone, written with t. The zone is removed
        // together with the blanks before it, so only the time itself is expected.
        lt.remove(QRegularExpression("\\s*t+"));
        QTest::newRow("with time") << QVariant(QDateTime(QDate(2004, 1, 12), QTime(10, 30, 5)))
                                   << l.toString(QDate(2004, 1, 12), QLocale::ShortFormat) + " " +
                                          l.toString(QTime(10, 30, 5), lt.trimmed());
        QTest::newRow("text") << QVariant(QString("Д'Артаньян")) << "Д'Артаньян";
    }
    void displayTexts()
    {
        QFETCH(QVariant, value);
        QTEST(Dataset::displayText(value), "text");
    }

    // A text the dataset displays must be accepted when it is typed back and yield the same value;
    // otherwise opening an editor and leaving it could change the row. The rest checks text that
    // does not fit its field, and empty text, which means null.
    void typedTextRoundTrips()
    {
        fillSmall();
        auto ds = table("ADOTable1", "T");
        ds->open();
        ds->next();
        const int f = ds->fieldIndex("дата_отравления");
        const QString shown = ds->displayTextAt(f);
        ds->edit();
        QVERIFY(ds->setText(f, shown));
        QCOMPARE(ds->valueAt(f).toDateTime(), QDateTime(QDate(2004, 1, 12), QTime(10, 30)));
        // Text of the wrong type is answered with false and not with an exception; the caller
        // decides how to report it.
        QVERIFY(!ds->setText(f, "не дата"));
        QVERIFY(!ds->setText(ds->fieldIndex("Код_болезни"), "1а"));
        QVERIFY(ds->setText(ds->fieldIndex("Код_болезни"), ""));
        QVERIFY(ds->value("Код_болезни").isNull());
        // As a number, null reads as 0, so this accessor cannot tell an empty field from a stored
        // zero.
        QCOMPARE(ds->asNumber("Код_болезни"), 0.0);
        ds->setAsNumber("Код_болезни", 2);
        ds->post();
        QCOMPARE(m_db->scalar("SELECT Код_болезни FROM T WHERE Код_записи=11").toInt(), 2);
    }

    // Text values are bound, never spliced: quotes and statements in them are
    // only text. What a driver would store otherwise than typed is refused
    // before the row changes.
    void boundTextReachesTheDatabaseExactly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("taken");
        QTest::newRow("quotes and a statement") << "'); DELETE FROM T; --" << true;
        QTest::newRow("backslash before a quote") << "C:\\акты\\'" << true;
        QTest::newRow("beyond the BMP before a quote") << QString::fromUtf8("гриб\U0001F344'x") << true;
        QTest::newRow("Cyrillic in both cases") << "Ёжиков ЁЖИК" << true;
        // Half of a surrogate pair is not valid UTF-16, so no encoding could carry it to the
        // database and back unchanged.
        QTest::newRow("unpaired surrogate before a quote") << QString(QChar(0xD800)) + "'x" << false;
        QTest::newRow("low surrogate alone") << QString("a") + QChar(0xDC00) << false;
        QTest::newRow("NUL") << QString("ab") + QChar(0) + "cd" << false;
    }
    void boundTextReachesTheDatabaseExactly()
    {
        QFETCH(QString, text);
        QFETCH(bool, taken);
        fillSmall();
        auto ds = table("ADOTable1", "T");
        ds->open();
        ds->next();
        QCOMPARE(ds->value("Код_записи").toInt(), 11);
        const int f = ds->fieldIndex("ФИО_больного");
        const QString stored = "SELECT ФИО_больного FROM T WHERE Код_записи=11";
        ds->edit();
        // Text that cannot be stored exactly raises an exception here, unlike text of the wrong
        // type, for which setText returns false.
        const QString refusal = errorOf([&] { ds->setText(f, text); });
        if (taken) {
            QCOMPARE(refusal, QString("<no error>"));
            ds->post();
            QCOMPARE(m_db->scalar(stored).toString(), text);
            QCOMPARE(ds->value("ФИО_больного").toString(), text); // as read back
        } else {
            QVERIFY2(refusal.startsWith("ADOTable1: В значении поля 'ФИО_больного' есть"),
                     qPrintable(refusal));
            QVERIFY(refusal.endsWith("значение не принято"));
            QVERIFY(!ds->isModified());
            QCOMPARE(ds->value("ФИО_больного").toString(), QString("Иванов"));
            // Nothing was accepted, so the row is unmodified and this post ends the edit without
            // changing the stored name.
            ds->post();
            QCOMPARE(m_db->scalar(stored).toString(), QString("Иванов"));
        }
        // The three rows of fillSmall are all still there, so the DELETE inside the first text
        // remained part of a name.
        QCOMPARE(m_db->scalar("SELECT COUNT(*) FROM T").toInt(), 3);
    }

    // ---- queries and the dialect

    // Whatever the caller checked before, a dataset never hands the driver a
    // statement it would change on the way.
    void statementTheDriverCannotCarryIsNotRun_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("refusedOnSqlite");
        QTest::addColumn<bool>("refusedOnPostgres");
        // Read whole, this is one literal that contains a doubled quote. If the quote after the
        // half pair were lost on the way, the literal would end early and the DELETE would become
        // a statement of its own; the count at the end of the test would show that.
        QTest::newRow("unpaired surrogate undoing a quote")
            << QString("SELECT * FROM T WHERE ФИО_больного = '") + QChar(0xDBFF) + "'';DELETE FROM T;--'"
            << true << true;
        QTest::newRow("NUL") << QString("SELECT * FROM T WHERE ФИО_больного = 'a") + QChar(0) + "'" << true
                             << true;
        // No name equals this character, so where the statement runs it returns all three cases.
        QTest::newRow("beyond the BMP")
            << QString::fromUtf8("SELECT * FROM T WHERE ФИО_больного <> '\U0001F344'") << true << false;
    }
    void statementTheDriverCannotCarryIsNotRun()
    {
        QFETCH(QString, statement);
        QFETCH(bool, refusedOnSqlite);
        QFETCH(bool, refusedOnPostgres);
        fillSmall();
        auto q = query("ADOQuery1", statement);
        const QString e = errorOf([&] { q->open(); });
        // The expectation for the database in use decides the branch. A refused query must also
        // stay closed, so that no caller reads rows from it.
        if (onPostgres() ? refusedOnPostgres : refusedOnSqlite) {
            QVERIFY2(e.startsWith("ADOQuery1: В тексте запроса есть ") && e.endsWith("; запрос не выполнен"),
                     qPrintable(e));
            QVERIFY(!q->isActive());
        } else {
            QCOMPARE(e, QString("<no error>"));
            QCOMPARE(q->recordCount(), 3);
        }
        QCOMPARE(m_db->scalar("SELECT COUNT(*) FROM T").toInt(), 3);
    }

    // On SQLite a character beyond the Basic Multilingual Plane is refused in
    // the text of a statement only because the driver still mangles it there
    // (bound values keep it): once the driver carries it, this fails and the
    // refusal can go.
    void statementTextBeyondTheBmp()
    {
        const QString mushroom = QString::fromUtf8("\U0001F344");
        QSqlQuery q(m_conn->database());
        const bool carried =
            q.exec("SELECT '" + mushroom + "'") && q.next() && q.value(0).toString() == mushroom;
        QCOMPARE(carried, onPostgres());
        // The dialect's verdict is tied to what the driver did just now: an empty fault means the
        // text is carried. If the two part, either a text would be altered or a good one refused.
        QCOMPARE(m_conn->dialect().statementTextFault(mushroom).isEmpty(), carried);
    }

    void queryErrors()
    {
        auto q = query("ADOQuery1", "SELECT * FROM нет_таблицы");
        const QString e = errorOf([&] { q->open(); });
        QVERIFY2(e.contains(onPostgres() ? "relation \"нет_таблицы\" does not exist" : "no such table"),
                 qPrintable(e));
        QVERIFY(!q->isActive());
        fillSmall();
        q->clearSql();
        q->addSql("UPDATE T SET часть='x' WHERE Код_записи=10");
        QCOMPARE(errorOf([&] { q->open(); }), QString("ADOQuery1: CommandText does not return a result set"));
        // The statement was carried out although open() failed. The error says that there are no
        // rows to show and not that nothing happened, so a caller must not simply repeat it.
        QCOMPARE(m_db->scalar("SELECT часть FROM T WHERE Код_записи=10").toString(), QString("x"));
        QVERIFY(!q->isActive());
        // A statement over several lines runs as one.
        q->clearSql();
        q->addSql("SELECT *\nFROM T\nWHERE Код_болезни=1");
        q->open();
        QCOMPARE(q->recordCount(), 2);
        // Whether such a query may be edited is left open here, but if it may, it must know the
        // key by which its rows are written.
        QVERIFY(!q->canModify() || q->keyField() == "Код_записи");
    }

    void dateLiteralBounds_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("count");
        // Rows: 2004-01-12 00:00, 2004-01-12 10:30, NULL.
        QTest::newRow("strict > excludes the day at midnight") << "дата_отравления>#1/12/2004#" << 1;
        QTest::newRow("strict < excludes it") << "дата_отравления<#1/12/2004#" << 0;
        QTest::newRow("equal at midnight") << "дата_отравления=#1/12/2004#" << 1;
        QTest::newRow("the next day") << "дата_отравления<#1/13/2004#" << 2;
        // The month comes first, so the bounds are 1 December 2003 and 1 December 2004 and both
        // dated rows lie between them. Read day first, they would be 12 January 2003 and 12
        // January 2004, and neither row would be earlier than the second.
        QTest::newRow("1/12 is January")
            << "дата_отравления>#12/1/2003# AND дата_отравления<#12/1/2004#" << 2;
        QTest::newRow("start after end")
            << "дата_отравления>#1/13/2004# AND дата_отравления<#1/11/2004#" << 0;
        QTest::newRow("literal in a text is text") << "ФИО_больного='#1/12/2004#'" << 0;
        // The two conditions overlap, so each row with a date meets at least one of them; the row
        // without a date meets neither, because a comparison with null is not true.
        QTest::newRow("statement A")
            << "(((T.дата_отравления)>#1/12/1977#)) OR (((T.дата_отравления)<#1/12/2008#))" << 2;
    }
    void dateLiteralBounds()
    {
        QFETCH(QString, where);
        // The two dated rows lie on the same day, one at midnight and one later. A literal without
        // a time means midnight, so only the first equals it and only the second is greater.
        m_db->exec("INSERT INTO T (ФИО_больного, дата_отравления) VALUES "
                   "('a','2004-01-12 00:00:00'),('b','2004-01-12 10:30:00'),('c',NULL)");
        auto q = query("ADOQuery1", "SELECT * FROM T WHERE " + where);
        q->open();
        QTEST(q->recordCount(), "count");
    }

    void dialectRewrite_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("literal") << "a>#1/12/2004#"
                                 << "a>'2004-01-12 00:00:00'";
        QTest::newRow("with time") << "a=#1/2/2004 9:05#"
                                   << "a='2004-01-02 09:05:00'";
        QTest::newRow("inside quotes") << "b='#1/12/2004#'"
                                       << "b='#1/12/2004#'";
        // The doubled quote does not end the text, so the first literal stays as typed and only
        // the one after the closing quote is rewritten.
        QTest::newRow("doubled quote") << "b='it''s #1/1/2000#' AND a<#1/1/2000#"
                                       << "b='it''s #1/1/2000#' AND a<'2000-01-01 00:00:00'";
        // There is no month 13. The literal is left as it is instead of being read as 13 January,
        // since swapping day and month would silently pick another date.
        QTest::newRow("invalid date left alone") << "a>#13/01/2004#"
                                                 << "a>#13/01/2004#";
        QTest::newRow("comment") << "-- #1/1/2000#\nx"
                                 << "-- #1/1/2000#\nx";
        QTest::newRow("names untouched") << "SELECT T.дата_отравления FROM T"
                                         << "SELECT T.дата_отравления FROM T";
    }
    void dialectRewrite()
    {
        QFETCH(QString, in);
        // Works on the text alone and calls the SQLite dialect directly, so the result is the same
        // whichever database the tests run on.
        QTEST(SqliteDialect().rewrite(in), "out");
    }

    // SQLite's own LIKE ignores case only for ASCII letters, so these counts depend on the
    // replacement that the connection loads. The first pattern has to find three spellings of one
    // word.
    void cyrillicLikeIgnoresCase()
    {
        m_db->exec(
            "INSERT INTO T (диагноз) VALUES ('Алкоголь этиловый'),('АЛКОГОЛЬНОЕ'),('алкоголь'),('грибы')");
        auto q = query("ADOQuery1", "SELECT * FROM T WHERE диагноз LIKE '%алкоголь%'");
        q->open();
        QCOMPARE(q->recordCount(), 3);
        auto u = query("ADOQuery1", "SELECT * FROM T WHERE диагноз LIKE '%ГРИБ_'");
        u->open();
        // The underscore stands for exactly one character, here the last letter of грибы, so
        // wildcards have to go on working together with the case folding.
        QCOMPARE(u->recordCount(), 1);
    }

    // A query over one table can be edited, posted and inserted into like a table, provided that
    // its key is among the columns read. A join cannot, because a row of its result is no single
    // stored row.
    void singleTableQueryIsUpdatable()
    {
        m_db->exec("INSERT INTO матсредства (Наименование_мат_средств, Всего_имеется) VALUES ('Бинт', 5), "
                   "('Вата', 2)");
        auto q = std::make_unique<Dataset>(Dataset::Kind::Query, "ADOQuery3", m_conn.get());
        const QString s = TDataModule2::MaterialItemsStatement;
        q->addSql(s);
        q->open();
        QVERIFY(q->canModify());
        // The field order is that of the statement, with the key last, at index 7.
        QCOMPARE(q->field(0).name, QString("Всего_имеется"));
        QCOMPARE(q->field(7).name, QString("Код"));
        // Forms find a field by the name the statement gives it. PostgreSQL
        // keeps only the first 63 bytes of a name, and this one is longer.
        QCOMPARE(q->fieldIndex("МинимальныйМаксимальный_нормт_запас"), 5);
        q->last();
        q->edit();
        // Вата starts with 2, so the table should hold 5 after the post.
        q->setAsNumber("Всего_имеется", q->asNumber("Всего_имеется") + 3);
        q->post();
        QCOMPARE(m_db->scalar("SELECT Всего_имеется FROM матсредства WHERE Наименование_мат_средств='Вата'")
                     .toDouble(),
                 5.0);
        q->insert();
        q->setValue("Наименование_мат_средств", "Йод");
        q->post();
        // The generated key was read back into the row, so it can be edited again without
        // reopening the query.
        QVERIFY(!q->value("Код").isNull());
        auto j = query("ADOQuery1", "SELECT T.* FROM T, diagnoz WHERE T.Код_болезни = diagnoz.ID");
        j->open();
        QVERIFY(!j->canModify());
    }

    void notificationsOnWalk()
    {
        fillSmall();
        auto ds = table("ADOTable1", "T");
        DataSource src("DataSource1");
        src.setDataset(ds.get());
        QSignalSpy moved(&src, &DataSource::currentChanged);
        QSignalSpy reset(&src, &DataSource::rowsReset);
        ds->open();
        // Opening sends notifications of its own; they are dropped here so that only those of the
        // walk are counted.
        reset.clear();
        moved.clear();
        ds->first();
        while (!ds->eof())
            ds->next();
        // first() counts as one step even though the dataset already stood on the first row. The
        // three next() calls lead to rows 1 and 2 and then to the end, where only eof changes: 1 +
        // 3 = 4.
        QCOMPARE(moved.count(), 4); // one per step, nothing wholesale
        QCOMPARE(reset.count(), 0);
        QCOMPARE(ds->currentIndex(), 2);
    }

    // While the database works (opening, posting, refreshing, deleting) the
    // program's wait hook is inside a span, and every span has ended
    // afterwards, after a refused post as well.
    void waitSpansWhileTheDatabaseWorks()
    {
        fillSmall();
        auto ds = table("ADOTable1", "T");
        int depth = 0;
        bool unbalanced = false;
        // The hook adds one when a span begins and takes one away when it ends. A value below zero
        // would mean an end without a beginning, and it is remembered because a later beginning
        // would hide it.
        WaitCursor::setHook([&](bool working) {
            depth += working ? 1 : -1;
            unbalanced = unbalanced || depth < 0;
        });
        // The hook holds references to locals of this function, and a failed check returns early.
        // The guard takes the hook away on each of these ways out, before those locals are gone.
        const auto unhook = qScopeGuard([] { WaitCursor::setHook({}); });
        QList<int> depths; // the spans open at each notification
        // Notifications are where windows redraw, so the depth is noted inside them: a span that
        // ended before the notification would show up as 0.
        auto note = [&] { depths << depth; };
        connect(ds.get(), &Dataset::activeChanged, this, note);
        connect(ds.get(), &Dataset::stateChanged, this, note);
        connect(ds.get(), &Dataset::rowsReset, this, note);
        connect(ds.get(), &Dataset::rowRemoved, this, note);
        auto check = [&](const char *what, const std::function<void()> &op) {
            depths.clear();
            op();
            // Without a single notification the loop below would have nothing to check and would
            // pass by default.
            QVERIFY2(!depths.isEmpty(), what);
            for (int d : std::as_const(depths))
                QVERIFY2(d > 0, what);
            QVERIFY2(depth == 0 && !unbalanced, what);
        };
        check("open", [&] { ds->open(); });
        // The edit is made outside check(), since it need not lie within a span; what it notifies
        // is cleared before the post is measured.
        ds->edit();
        ds->setValue("ФИО_больного", "Петров-Водкин");
        check("post", [&] { ds->post(); });
        check("refresh", [&] { ds->refresh(); });
        check("delete", [&] { ds->remove(); });

        // After the deletion the dataset stands on a row that is still stored. Giving a new row
        // the same key makes the post fail on the primary key on either database.
        const int taken = ds->value("Код_записи").toInt();
        ds->insert();
        ds->setValue("Код_записи", taken);
        QVERIFY(errorOf([&] { ds->post(); }) != "<no error>");
        QCOMPARE(ds->state(), DatasetState::Insert);
        // The failed post left by an exception, so the span has to be closed during unwinding as
        // well; otherwise the program would go on showing that it is busy.
        QCOMPARE(depth, 0);
        QVERIFY(!unbalanced);

        // Without a hook the spans call nothing.
        WaitCursor::setHook({});
        depths.clear();
        ds->cancel();
        ds->refresh();
        // The notifications still come, each of them at depth 0, so the absence of a hook changes
        // nothing but the hook calls.
        QVERIFY(!depths.isEmpty());
        QCOMPARE(depth, 0);
        for (int d : std::as_const(depths))
            QCOMPARE(d, 0);
    }
};

// Supplies main() and runs the private slots of the class. The class is declared in a .cpp file,
// which is why its generated moc code has to be included after it.
QTEST_MAIN(TestDataset)
#include "test_dataset.moc"
