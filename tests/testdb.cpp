#include "testdb.h"

#include "dbsetup.h"
#include "utf8locale.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <cstdio>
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

// Lower-case letters and digits only: safe in a name and in a literal.
QString randomWord(int length)
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString s;
    for (int i = 0; i < length; ++i)
        s += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet) - 1)]);
    return s;
}

QString literal(const QString &text)
{
    QString q = text;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

void run(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw std::runtime_error((q.lastError().text() + QStringLiteral("\nSQL: ") + sql).toStdString());
}

QString requiredEnv(const char *name)
{
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty())
        throw std::runtime_error(std::string(name) +
                                 " is not set: the PostgreSQL tests need the cluster of scripts/pg-cluster "
                                 "(scripts/test starts it)");
    return value;
}

// unixODBC reads ODBCSYSINI once per process and keeps the folder for good,
// and it caches what it reads from the ini files for a while under their
// logical names. So every TestDb of the process uses this one folder, made
// once and left in place until the process ends: odbcinst.ini names both
// drivers, and activate() writes the active TestDb's entry into odbc.ini.
QTemporaryDir &sharedDir()
{
    static QTemporaryDir dir;
    return dir;
}

QString readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// The TestDb whose entry odbc.ini holds.
const TestDb *activeDb = nullptr;

// An open QODBC connection to the given ODBC connection string, reached
// without any data source, closed and removed when it goes out of scope.
class DirectConnection
{
  public:
    explicit DirectConnection(const QString &connectionString) : name_(uniqueConnectionName())
    {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name_);
        db_.setDatabaseName(connectionString);
        if (!db_.open()) {
            const QString message = db_.lastError().text();
            db_ = QSqlDatabase();
            QSqlDatabase::removeDatabase(name_);
            throw std::runtime_error(("cannot open " + connectionString + ": " + message).toStdString());
        }
    }
    ~DirectConnection()
    {
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
    }
    DirectConnection(const DirectConnection &) = delete;
    DirectConnection &operator=(const DirectConnection &) = delete;

    QSqlDatabase &db() { return db_; }

  private:
    QString name_;
    QSqlDatabase db_;
};

QString pgConnectionString(const QString &host, const QString &port, const QString &database)
{
    return QStringLiteral("DRIVER={%1};Servername=%2;Port=%3;Database=%4;UID=postgres")
        .arg(QStringLiteral(TOXBASE_PG_ODBC_DRIVER), host, port, database);
}

// Filling a database with the schema and the demo data takes far longer than
// copying one. So each distinct fill is built once per test process into a
// template database of its own, and every TestDb gets a fresh copy of it
// (CREATE DATABASE ... TEMPLATE): the same tables, rows and identity
// sequences as a fill of its own would give. The templates take the
// process id and a random word, so a crashed process's leftovers never
// stand in anyone's way; they go when the application object does (or, with
// none, when the process ends).
class PgTemplates
{
  public:
    static PgTemplates &instance()
    {
        static PgTemplates templates;
        return templates;
    }

    ~PgTemplates() { dropAll(); }
    PgTemplates(const PgTemplates &) = delete;
    PgTemplates &operator=(const PgTemplates &) = delete;

    // The template for `key` on the cluster at host:port, built by `fill`
    // on a connection to it the first time.
    template <typename FillFn>
    QString get(const QString &host, const QString &port, const QString &key, FillFn fill)
    {
        const auto found = names_.constFind(key);
        if (found != names_.cend())
            return found.value();
        admin_ = pgConnectionString(host, port, QStringLiteral("postgres"));
        const QString name = QStringLiteral("toxbase_tpl_%1_%2_%3")
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(key, randomWord(6));
        const QString quoted = dbsetup::quoteName(name);
        {
            DirectConnection admin(admin_);
            run(admin.db(), QStringLiteral("CREATE DATABASE %1").arg(quoted));
        }
        try {
            {
                DirectConnection loader(pgConnectionString(host, port, name));
                fill(loader.db());
            } // closed: no session may stay on the template while it is copied
            DirectConnection admin(admin_);
            run(admin.db(), QStringLiteral("ALTER DATABASE %1 WITH IS_TEMPLATE true ALLOW_CONNECTIONS false")
                                .arg(quoted));
        } catch (...) {
            drop(name);
            throw;
        }
        if (!postRoutineAdded_) {
            qAddPostRoutine([] { PgTemplates::instance().dropAll(); });
            postRoutineAdded_ = true;
        }
        names_.insert(key, name);
        return name;
    }

    void dropAll() noexcept
    {
        for (const QString &name : std::as_const(names_))
            drop(name);
        names_.clear();
    }

  private:
    PgTemplates() = default;

    void drop(const QString &name) noexcept
    {
        try {
            DirectConnection admin(admin_);
            const QString quoted = dbsetup::quoteName(name);
            run(admin.db(), QStringLiteral("ALTER DATABASE %1 WITH IS_TEMPLATE false").arg(quoted));
            run(admin.db(), QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quoted));
        } catch (const std::exception &e) {
            std::fprintf(stderr, "TestDb: cannot drop the template %s: %s\n", qPrintable(name), e.what());
        }
    }

    QString admin_;
    QHash<QString, QString> names_;
    bool postRoutineAdded_ = false;
};

void fillDatabase(QSqlDatabase &db, TestDb::Fill fill, int cases, quint32 seed)
{
    // The data a database starts with is not in its journal.
    dbsetup::applySchema(db, QStringLiteral(TOXBASE_SCHEMA_PATH), false);
    if (fill == TestDb::Fill::Demo)
        dbsetup::loadDemo(db);
    else if (fill == TestDb::Fill::Cases)
        dbsetup::loadCases(db, cases, seed);
    dbsetup::upgradeJournal(db, QStringLiteral(TOXBASE_SCHEMA_PATH));
}

} // namespace

TestDb::Backend TestDb::chosenBackend()
{
    const QString b = qEnvironmentVariable("TOXBASE_TEST_BACKEND").trimmed().toLower();
    if (b == QLatin1String("postgres") || b == QLatin1String("postgresql"))
        return Backend::PostgreSQL;
    if (b.isEmpty() || b == QLatin1String("sqlite"))
        return Backend::SQLite;
    throw std::runtime_error(("TOXBASE_TEST_BACKEND: unknown backend " + b).toStdString());
}

TestDb::TestDb(Fill fill, int cases, quint32 seed) : backend_(chosenBackend())
{
    if (!dir_.isValid() || !sharedDir().isValid())
        throw std::runtime_error("cannot create a temporary folder");
    static const bool driversWritten = [] {
        writeFile(
            sharedDir().filePath(QStringLiteral("odbcinst.ini")),
            QStringLiteral("[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=%1\n\n"
                           "[PostgreSQL Unicode]\nDescription=PostgreSQL ODBC driver (Unicode)\nDriver=%2\n")
                .arg(QStringLiteral(TOXBASE_SQLITE_ODBC_DRIVER), QStringLiteral(TOXBASE_PG_ODBC_DRIVER)));
        return true;
    }();
    (void)driversWritten;
    ensureUtf8Ctype();
    hadOdbcIni_ = qEnvironmentVariableIsSet("ODBCINI");
    hadOdbcSysIni_ = qEnvironmentVariableIsSet("ODBCSYSINI");
    hadPgDatabase_ = qEnvironmentVariableIsSet("PGDATABASE");
    previousOdbcIni_ = qgetenv("ODBCINI");
    previousOdbcSysIni_ = qgetenv("ODBCSYSINI");
    previousPgDatabase_ = qgetenv("PGDATABASE");

    if (isPostgres()) {
        // A copy of the fill's template, filled already.
        createPostgresDatabase(fill, cases, seed);
        activate();
        return;
    }
    writeSqliteDsn();
    activate();

    if (fill == Fill::Bare)
        return;
    TestConnection c(*this);
    fillDatabase(c.db(), fill, cases, seed);
}

void TestDb::writeSqliteDsn()
{
    // The driver opens its Database as a URI when it is one.
    const QString database =
        readOnly_ ? QUrl::fromLocalFile(databaseFile()).toString() + "?mode=ro" : databaseFile();
    setOdbcIniText(QStringLiteral("[toxbase]\n"
                                  "Driver=SQLite3\n"
                                  "Database=%1\n"
                                  "Timeout=%3\n"
                                  "StepAPI=1\n"
                                  "JournalMode=WAL\n"
                                  "LoadExt=%2\n")
                       .arg(database, QStringLiteral(TOXBASE_TBUNICODE_PATH))
                       .arg(sqliteTimeoutMs_));
}

void TestDb::createPostgresDatabase(Fill fill, int cases, quint32 seed)
{
    const QString host = requiredEnv("TOXBASE_TEST_PG_HOST");
    const QString port = requiredEnv("TOXBASE_TEST_PG_PORT");
    // Test programs run side by side on one cluster: the name must not clash.
    pgDatabase_ =
        QStringLiteral("toxbase_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(randomWord(10));
    // unixODBC caches what it reads from odbc.ini for 20 seconds under the
    // file's logical name, whichever file ODBCINI names: a second TestDb of
    // the process would reach the first one's database. So the entry is the
    // same for all of them and names no database; activate() names it in
    // PGDATABASE, which the driver's libpq reads when the entry has none.
    setOdbcIniText(QStringLiteral("[%1]\n"
                                  "Driver=PostgreSQL Unicode\n"
                                  "Servername=%2\n"
                                  "Port=%3\n"
                                  "Username=postgres\n")
                       .arg(dsn(), host, port));
    // The maintenance database is reached without a data source, so that no
    // cached entry of any file can stand in the way of creating or dropping.
    adminConnection_ = pgConnectionString(host, port, QStringLiteral("postgres"));
    QString create = QStringLiteral("CREATE DATABASE %1").arg(dbsetup::quoteName(pgDatabase_));
    if (fill != Fill::Bare) {
        QString key = fill == Fill::Demo    ? QStringLiteral("demo")
                      : fill == Fill::Empty ? QStringLiteral("empty")
                                            : QStringLiteral("cases_%1_%2").arg(cases).arg(seed);
        const QString source = PgTemplates::instance().get(
            host, port, key, [&](QSqlDatabase &db) { fillDatabase(db, fill, cases, seed); });
        create += QStringLiteral(" TEMPLATE %1").arg(dbsetup::quoteName(source));
    }
    TestConnection admin(*this, adminConnection_);
    run(admin.db(), create);
}

void TestDb::dropPostgresDatabase() noexcept
{
    if (pgDatabase_.isEmpty() || missing_)
        return;
    try {
        TestConnection admin(*this, adminConnection_);
        // FORCE ends what the test left connected (or a lost session).
        run(admin.db(),
            QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(dbsetup::quoteName(pgDatabase_)));
        for (const QString &role : std::as_const(pgRoles_))
            run(admin.db(), QStringLiteral("DROP ROLE IF EXISTS %1").arg(dbsetup::quoteName(role)));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "TestDb: cannot drop %s: %s\n", qPrintable(pgDatabase_), e.what());
    }
    pgDatabase_.clear();
    pgRoles_.clear();
}

namespace
{
void restoreEnv(const char *name, bool had, const QByteArray &value)
{
    if (had)
        qputenv(name, value);
    else
        qunsetenv(name);
}
} // namespace

TestDb::~TestDb()
{
    const bool active = activeDb == this && qgetenv("ODBCINI") == odbcIni().toLocal8Bit();
    const bool hadIni = qEnvironmentVariableIsSet("ODBCINI"),
               hadSysIni = qEnvironmentVariableIsSet("ODBCSYSINI"),
               hadDatabase = qEnvironmentVariableIsSet("PGDATABASE");
    const QByteArray ini = qgetenv("ODBCINI"), sysIni = qgetenv("ODBCSYSINI"),
                     database = qgetenv("PGDATABASE");
    const TestDb *wasActive = activeDb;
    dropPostgresDatabase(); // activates this database's entry for a moment
    if (wasActive != this && wasActive)
        wasActive->activate();
    if (activeDb == this)
        activeDb = nullptr;
    // Leave the environment as found unless a newer TestDb has taken it over.
    if (!active) {
        restoreEnv("ODBCINI", hadIni, ini);
        restoreEnv("ODBCSYSINI", hadSysIni, sysIni);
        restoreEnv("PGDATABASE", hadDatabase, database);
        return;
    }
    restoreEnv("ODBCINI", hadOdbcIni_, previousOdbcIni_);
    restoreEnv("ODBCSYSINI", hadOdbcSysIni_, previousOdbcSysIni_);
    restoreEnv("PGDATABASE", hadPgDatabase_, previousPgDatabase_);
}

QString TestDb::databaseFile() const
{
    return isPostgres() ? QString() : dir_.filePath(QStringLiteral("toxbase.sqlite"));
}

QString TestDb::odbcIni() const
{
    return sharedDir().filePath(QStringLiteral("odbc.ini"));
}

void TestDb::setOdbcIniText(const QString &text)
{
    odbcIniText_ = text;
    if (activeDb == this)
        writeFile(odbcIni(), odbcIniText_);
}

void TestDb::activate() const
{
    if (activeDb != this) {
        // Keep what a test wrote into the file by hand for the one it served.
        if (activeDb)
            activeDb->odbcIniText_ = readFile(odbcIni());
        writeFile(odbcIni(), odbcIniText_);
        activeDb = this;
    }
    qputenv("ODBCINI", odbcIni().toLocal8Bit());
    qputenv("ODBCSYSINI", sharedDir().path().toLocal8Bit());
    if (isPostgres())
        qputenv("PGDATABASE", pgDatabase_.toUtf8());
}

void TestDb::pointAtMissingDatabase()
{
    if (isPostgres()) {
        dropPostgresDatabase();
        missing_ = true;
        pgDatabase_ = QStringLiteral("toxbase_missing_") + randomWord(10);
        activate();
        return;
    }
    if (activeDb == this)
        odbcIniText_ = readFile(odbcIni());
    QString text = odbcIniText_;
    text.replace(QRegularExpression(QStringLiteral("Database=[^\n]*")),
                 QStringLiteral("Database=/nonexistent/toxbase/none.sqlite\nNoCreat=1"));
    setOdbcIniText(text);
}

void TestDb::setBusyTimeout(int ms)
{
    sqliteTimeoutMs_ = ms;
    if (!isPostgres())
        writeSqliteDsn();
}

void TestDb::setReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
    if (!isPostgres()) {
        writeSqliteDsn();
        return;
    }
    // From the maintenance database: a read-only one refuses ALTER DATABASE too.
    TestConnection admin(*this, adminConnection_);
    const QString name = dbsetup::quoteName(pgDatabase_);
    run(admin.db(), readOnly
                        ? QStringLiteral("ALTER DATABASE %1 SET default_transaction_read_only = on").arg(name)
                        : QStringLiteral("ALTER DATABASE %1 RESET default_transaction_read_only").arg(name));
}

void TestDb::makeUnusable(UnusableFile kind)
{
    if (isPostgres())
        throw std::logic_error("only an SQLite database lies in a file of its own");
    const QString file = databaseFile();
    auto overwrite = [&](qint64 offset, qint64 length) {
        QFile f(file);
        if (!f.open(QIODevice::ReadWrite) || !f.seek(offset) || f.write(QByteArray(length, '\xAA')) != length)
            throw std::runtime_error(("cannot damage " + file).toStdString());
    };
    switch (kind) {
    case UnusableFile::DamagedSchema:
    case UnusableFile::DamagedRegister: {
        // Read before the damage; the last connection to close has moved
        // everything from the write-ahead log into the file.
        const qint64 pageSize = scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
        const qint64 page =
            kind == UnusableFile::DamagedSchema
                ? 1
                : scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name='T'")).toLongLong();
        if (QFile::exists(file + QStringLiteral("-wal")))
            throw std::runtime_error("the write-ahead log is still there");
        // Page 1 starts with the file's header, which stays.
        overwrite((page - 1) * pageSize + (page == 1 ? 100 : 0), page == 1 ? pageSize - 100 : pageSize);
        return;
    }
    default:
        break;
    }
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(file + suffix);
    if (kind == UnusableFile::Text)
        writeFile(file, QStringLiteral("Это не база данных, а письмо.\n"));
    else if (kind == UnusableFile::Empty)
        writeFile(file, QString());
    else if (kind == UnusableFile::Foreign) {
        // Through the driver without the data source's settings: the journal
        // mode stays SQLite's own.
        DirectConnection other(
            QStringLiteral("DRIVER={%1};Database=%2").arg(QStringLiteral(TOXBASE_SQLITE_ODBC_DRIVER), file));
        run(other.db(), QStringLiteral("CREATE TABLE заметки (id INTEGER PRIMARY KEY, текст TEXT)"));
        run(other.db(), QStringLiteral("INSERT INTO заметки (текст) VALUES ('чужая база')"));
    }
}

QString TestDb::generatePassword()
{
    return randomWord(24);
}

QString TestDb::createRole(const QString &name, const QString &password, Rights rights)
{
    if (!isPostgres()) {
        if (rights != Rights::Desk)
            throw std::logic_error("SQLite has no rights to restrict");
        return name;
    }
    const QString role = name + QLatin1Char('_') + randomWord(8);
    {
        TestConnection admin(*this, adminConnection_);
        run(admin.db(), QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD %2")
                            .arg(dbsetup::quoteName(role), literal(password)));
    }
    pgRoles_ << role;
    TestConnection c(*this);
    if (rights == Rights::Desk) {
        dbsetup::grantDeskRights(c.db(), role);
    } else if (rights == Rights::ReadOnly) {
        const QString who = dbsetup::quoteName(role);
        run(c.db(),
            QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(dbsetup::quoteName(pgDatabase_), who));
        run(c.db(), QStringLiteral("GRANT USAGE ON SCHEMA public TO %1").arg(who));
        run(c.db(), QStringLiteral("GRANT SELECT ON %1 TO %2")
                        .arg(dbsetup::tableNames().join(QStringLiteral(", ")), who));
    }
    return role;
}

void TestDb::advanceKeys() const
{
    if (!isPostgres())
        return;
    exec(QStringLiteral(
        "DO $$ DECLARE r record; m bigint; BEGIN "
        "FOR r IN SELECT a.attrelid::regclass AS tbl, a.attname AS col FROM pg_attribute a "
        "JOIN pg_class c ON c.oid = a.attrelid JOIN pg_namespace n ON n.oid = c.relnamespace "
        "WHERE a.attidentity <> '' AND n.nspname = current_schema() LOOP "
        "EXECUTE format('SELECT max(%I) FROM %s', r.col, r.tbl) INTO m; "
        "IF m IS NOT NULL THEN PERFORM setval(pg_get_serial_sequence(r.tbl::text, r.col), m); END IF; "
        "END LOOP; END $$"));
}

void TestDb::exec(const QString &sql) const
{
    TestConnection c(*this);
    run(c.db(), sql);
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

TestConnection::TestConnection(const TestDb &testDb) : TestConnection(testDb, testDb.dsn()) {}

TestConnection::TestConnection(const TestDb &testDb, const QString &dataSource)
    : name_(uniqueConnectionName())
{
    testDb.activate();
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name_);
    db_.setDatabaseName(dataSource);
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
