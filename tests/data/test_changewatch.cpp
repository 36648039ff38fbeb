// ChangeWatch on a real connection: what it counts as other desks' changes
// and what it leaves out; another desk is a connection of the test's own.
#include "changewatch.h"
#include "connection.h"
#include "datamodule2.h"
#include "testdb.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

class TestChangeWatch : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDb> m_db;
    std::unique_ptr<Connection> m_conn;

    ChangeWatch *watch() { return m_conn->changeWatch(); }
    // Long enough for a poll of the file and a notification to arrive.
    void settle()
    {
        QTest::qWait(ChangeWatch::SqlitePollMs * 2 + 200);
        watch()->checkNow();
    }

  private slots:
    void init()
    {
        m_db = std::make_unique<TestDb>(TestDb::Fill::Demo);
        m_conn = std::make_unique<Connection>(QStringLiteral("ADOConnection1"));
        m_conn->setConnectionString(TDataModule2::ConnectionString);
        m_conn->openWith(QString(), QString());
        QVERIFY2(watch()->isWatching(), qPrintable(watch()->lastError()));
        QCOMPARE(watch()->count(), 0);
    }
    void cleanup()
    {
        m_conn.reset();
        m_db.reset();
    }

    // Only changes of the watched tables are told: another desk's work in
    // the warehouse is not a change of the register. A file without the
    // journal tells every change, as it cannot know which.
    void otherTablesAreNotTold()
    {
        m_db->exec("UPDATE склад SET Номер_документа = 'N-1' WHERE Код_записи = (SELECT MIN(Код_записи) FROM склад)");
        m_db->exec("INSERT INTO adres (Лечебное_учреждение) VALUES ('ЦРБ')");
        settle();
        QCOMPARE(watch()->count(), 0);
        m_db->exec("UPDATE T SET ФИО_больного = 'Б' WHERE Код_записи = (SELECT MIN(Код_записи) FROM T)");
        QTRY_COMPARE_WITH_TIMEOUT(watch()->count(), 1, 10000);
        if (m_db->isPostgres())
            return;
        // A file made before the journal.
        QStringList triggers;
        {
            TestConnection c(*m_db);
            QSqlQuery q(c.db());
            QVERIFY(q.exec("SELECT name FROM sqlite_master WHERE type = 'trigger'"));
            while (q.next())
                triggers << q.value(0).toString();
        }
        QVERIFY(!triggers.isEmpty());
        for (const QString &t : triggers)
            m_db->exec(QStringLiteral("DROP TRIGGER %1").arg(t));
        m_db->exec("DROP TABLE журнал_изменений");
        settle();
        watch()->reset();
        m_db->exec("INSERT INTO adres (Лечебное_учреждение) VALUES ('ЦРБ 2')");
        QTRY_COMPARE_WITH_TIMEOUT(watch()->count(), 1, 10000);
    }

    // Closing stops the watch; the next login starts it again.
    void closeStopsLoginStarts()
    {
        m_conn->close();
        QVERIFY(!watch()->isWatching());
        m_db->exec("UPDATE T SET ФИО_больного = 'А' WHERE Код_записи = (SELECT MIN(Код_записи) FROM T)");
        m_conn->openWith(QString(), QString());
        QVERIFY(watch()->isWatching());
        settle();
        QCOMPARE(watch()->count(), 0);
        QSignalSpy told(watch(), &ChangeWatch::changesFromOthers);
        m_db->exec("DELETE FROM T WHERE Код_записи = (SELECT MIN(Код_записи) FROM T)");
        QTRY_COMPARE_WITH_TIMEOUT(watch()->count(), 1, 10000);
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first().first().toInt(), 1);
        watch()->reset();
        QCOMPARE(watch()->count(), 0);
    }

    // SQLite: the file is not looked at within a transaction of ours, which
    // a statement of the watch's in its middle would take a snapshot for;
    // what others committed meanwhile is told once it ends.
    void sqliteWaitsForOurTransaction()
    {
        if (m_db->isPostgres())
            QSKIP("the server's notifications arrive on a connection of their own");
        QSqlDatabase db = m_conn->database();
        QVERIFY(db.transaction());
        m_db->exec("DELETE FROM T WHERE Код_записи = (SELECT MIN(Код_записи) FROM T)");
        settle();
        QCOMPARE(watch()->count(), 0);
        QVERIFY(db.commit());
        QTRY_COMPARE_WITH_TIMEOUT(watch()->count(), 1, 10000);
    }

    // PostgreSQL: only the watched tables count, and nothing our own
    // connection sent, whatever the table.
    void serverPayloads_data()
    {
        QTest::addColumn<QString>("payload"); // %1: the main connection's pid
        QTest::addColumn<bool>("ours");       // sent on the main connection
        QTest::addColumn<int>("counted");
        QTest::newRow("register") << "t 1" << false << 1;
        QTest::newRow("register, name as written") << "T 1" << false << 1;
        QTest::newRow("another table") << "diagnoz 1" << false << 0;
        QTest::newRow("no pid") << "t" << false << 1;
        QTest::newRow("our pid, sent by another") << "t %1" << false << 0;
        QTest::newRow("ours") << "t %1" << true << 0;
    }
    void serverPayloads()
    {
        if (!m_db->isPostgres())
            QSKIP("SQLite has no notifications");
        QFETCH(QString, payload);
        QFETCH(bool, ours);
        QFETCH(int, counted);
        QSqlQuery pid(m_conn->database());
        QVERIFY(pid.exec("SELECT pg_backend_pid()") && pid.next());
        const QString text = payload.contains("%1") ? payload.arg(pid.value(0).toInt()) : payload;
        const QString sql = QStringLiteral("SELECT pg_notify('toxbase_changes', '%1')").arg(text);
        if (ours) {
            QSqlQuery q(m_conn->database());
            QVERIFY(q.exec(sql));
        } else {
            m_db->exec(sql);
        }
        // A marker sent after it tells that it has been read.
        m_db->exec("SELECT pg_notify('toxbase_changes', 'T 0')");
        QTRY_VERIFY_WITH_TIMEOUT(watch()->count() >= 1, 10000);
        settle();
        QCOMPARE(watch()->count(), counted + 1);
    }

    // The listening connection lost (the server ended it) stops the watch
    // quietly; the next login listens again.
    void serverLostStopsWatch()
    {
        if (!m_db->isPostgres())
            QSKIP("SQLite has no listening connection");
        QCOMPARE(m_db->scalar("SELECT COUNT(pg_terminate_backend(pid)) FROM pg_stat_activity "
                              "WHERE application_name = 'toxbase changes' AND datname = current_database()")
                     .toInt(),
                 1);
        QTRY_VERIFY_WITH_TIMEOUT(!watch()->isWatching(), 10000);
        QVERIFY(!watch()->lastError().isEmpty());
        QCOMPARE(watch()->count(), 0);
        // The main connection is the program's own and goes on.
        QSqlQuery q(m_conn->database());
        QVERIFY(q.exec("SELECT 1"));
        m_conn->close();
        m_conn->openWith(QString(), QString());
        QVERIFY(watch()->isWatching());
        m_db->exec("DELETE FROM T WHERE Код_записи = (SELECT MIN(Код_записи) FROM T)");
        QTRY_COMPARE_WITH_TIMEOUT(watch()->count(), 1, 10000);
    }

    // A transaction of another desk that changes many cases is told once.
    void serverTransactionOnce()
    {
        if (!m_db->isPostgres())
            QSKIP("SQLite counts the polls that find the file changed");
        m_db->exec("UPDATE T SET ФИО_больного = ФИО_больного || '.'");
        QTRY_COMPARE_WITH_TIMEOUT(watch()->count(), 1, 10000);
        settle();
        QCOMPARE(watch()->count(), 1);
        QVERIFY(m_db->scalar("SELECT COUNT(*) FROM T").toInt() > 1);
    }
};

QTEST_MAIN(TestChangeWatch)
#include "test_changewatch.moc"
