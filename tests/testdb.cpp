#include "testdb.h"

#include "dbsetup.h"

#include <QAtomicInt>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <stdexcept>

namespace
{

void writeFile(const QString &path, const QString &text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text.toUtf8()) < 0)
        throw std::runtime_error(
            QStringLiteral("cannot write %1: %2").arg(path, f.errorString()).toStdString());
}

QString uniqueConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("testdb-%1").arg(counter.fetchAndAddRelaxed(1));
}

} // namespace

TestDb::TestDb(Fill fill, int cases, quint32 seed)
{
    if (!dir_.isValid())
        throw std::runtime_error("cannot create a temporary folder");
    hadOdbcIni_ = qEnvironmentVariableIsSet("ODBCINI");
    hadOdbcSysIni_ = qEnvironmentVariableIsSet("ODBCSYSINI");
    previousOdbcIni_ = qgetenv("ODBCINI");
    previousOdbcSysIni_ = qgetenv("ODBCSYSINI");

    writeFile(dir_.filePath(QStringLiteral("odbcinst.ini")),
              QStringLiteral("[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=%1\n")
                  .arg(QStringLiteral(TOXBASE_SQLITE_ODBC_DRIVER)));
    writeFile(odbcIni(), QStringLiteral("[toxbase]\n"
                                        "Driver=SQLite3\n"
                                        "Database=%1\n"
                                        "Timeout=10000\n"
                                        "StepAPI=1\n"
                                        "JournalMode=WAL\n"
                                        "LoadExt=%2\n")
                             .arg(databaseFile(), QStringLiteral(TOXBASE_TBUNICODE_PATH)));
    activate();

    if (fill == Fill::Bare)
        return;
    TestConnection c(*this);
    dbsetup::applySchema(c.db(), QStringLiteral(TOXBASE_SCHEMA_PATH));
    if (fill == Fill::Demo)
        dbsetup::loadDemo(c.db());
    else if (fill == Fill::Cases)
        dbsetup::loadCases(c.db(), cases, seed);
}

TestDb::~TestDb()
{
    // Leave the environment as found unless a newer TestDb has taken it over.
    if (qgetenv("ODBCINI") != odbcIni().toLocal8Bit())
        return;
    if (hadOdbcIni_)
        qputenv("ODBCINI", previousOdbcIni_);
    else
        qunsetenv("ODBCINI");
    if (hadOdbcSysIni_)
        qputenv("ODBCSYSINI", previousOdbcSysIni_);
    else
        qunsetenv("ODBCSYSINI");
}

QString TestDb::databaseFile() const
{
    return dir_.filePath(QStringLiteral("toxbase.sqlite"));
}

QString TestDb::odbcIni() const
{
    return dir_.filePath(QStringLiteral("odbc.ini"));
}

void TestDb::activate() const
{
    qputenv("ODBCINI", odbcIni().toLocal8Bit());
    qputenv("ODBCSYSINI", dir_.path().toLocal8Bit());
}

void TestDb::exec(const QString &sql) const
{
    TestConnection c(*this);
    QSqlQuery q(c.db());
    if (!q.exec(sql))
        throw std::runtime_error((q.lastError().text() + QStringLiteral("\nSQL: ") + sql).toStdString());
}

QVariant TestDb::scalar(const QString &sql) const
{
    TestConnection c(*this);
    QSqlQuery q(c.db());
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw std::runtime_error((q.lastError().text() + QStringLiteral("\nSQL: ") + sql).toStdString());
    if (!q.next())
        throw std::runtime_error(("no row from: " + sql).toStdString());
    return q.value(0);
}

TestConnection::TestConnection(const TestDb &testDb) : name_(uniqueConnectionName())
{
    testDb.activate();
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name_);
    db_.setDatabaseName(testDb.dsn());
    if (!db_.open()) {
        const QString message = db_.lastError().text();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
        throw std::runtime_error(("cannot open the test data source: " + message).toStdString());
    }
}

TestConnection::~TestConnection()
{
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
}
