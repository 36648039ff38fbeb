// SQLite's process-wide settings: made by the program's first look at a
// database file, before the SQLite driver starts SQLite, and so in force for
// the driver's connections; asked for again, they change nothing.
#include "connection.h"
#include "datamodule2.h"
#include "sqliteconfig.h"
#include "testdb.h"

#include <QProcess>
#include <QSqlQuery>
#include <QtTest>
#include <memory>
#include <sqlite3.h>

namespace
{

// The mode a connection gets that asks for none: the process's. Only a
// serialized connection has a mutex of its own.
bool connectionsHaveMutexes()
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open an in-memory database");
    const bool mutex = sqlite3_db_mutex(db) != nullptr;
    sqlite3_close(db);
    return mutex;
}

} // namespace

class TestSqliteConfig : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDb> m_db;

  private slots:
    // Must run first: nothing of this process may have used SQLite before.
    void programSetsSqliteUpBeforeTheDriver()
    {
        // Built by another process, so that this one has not started SQLite.
        m_db = std::make_unique<TestDb>(TestDb::Fill::Bare);
        QProcess tool;
        tool.start(QStringLiteral(TOXBASE_DBTOOL_PATH),
                   {"--dsn", m_db->dsn(), "--schema", QStringLiteral(TOXBASE_SCHEMA_PATH), "--demo"});
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitCode(), 0);

        Connection conn(QStringLiteral("ADOConnection1"));
        conn.setConnectionString(TDataModule2::ConnectionString);
        conn.openWith(QString(), QString());
        QSqlQuery q(conn.database());
        q.setForwardOnly(true);
        QVERIFY(q.exec(QStringLiteral("SELECT * FROM T")));
        int rows = 0;
        while (q.next())
            ++rows;
        QVERIFY(rows > 0);
        // Started, by the driver, in multi-thread mode and keeping no
        // statistics of the memory its queries took.
        QCOMPARE(sqlite3_config(SQLITE_CONFIG_MULTITHREAD), SQLITE_MISUSE);
        QVERIFY(!connectionsHaveMutexes());
        QCOMPARE(sqlite3_memory_used(), sqlite3_int64(0));
    }

    void askingAgainChangesNothing()
    {
        configureSqliteOnce();
        configureSqliteOnce();
        QVERIFY(!connectionsHaveMutexes());
        TestConnection c(*m_db);
        QSqlQuery q(c.db());
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM diagnoz")) && q.next());
        QVERIFY(q.value(0).toInt() > 0);
    }

    void cleanupTestCase() { m_db.reset(); }
};

QTEST_GUILESS_MAIN(TestSqliteConfig)
#include "test_sqliteconfig.moc"
