#pragma once

// A throwaway toxbase database for one test, behind an ODBC configuration
// (ODBCINI, ODBCSYSINI) of the test process's own, so the code under test opens
// the data source "toxbase" exactly as in production, through the real driver
// manager and driver, and never sees the user's files. unixODBC keeps the
// first ODBCSYSINI it sees for the whole process, so that folder is one for
// all TestDb objects of a process, made once; activate() writes the active
// TestDb's entry into its odbc.ini.
//
// The backend is SQLite (its own file) unless TOXBASE_TEST_BACKEND=postgres:
// then every TestDb is a fresh database of its own on the test cluster that
// scripts/pg-cluster starts (TOXBASE_TEST_PG_HOST, TOXBASE_TEST_PG_PORT),
// reached through the PostgreSQL Unicode ODBC driver as the trusted superuser
// "postgres", and dropped again by the destructor. Its name travels in
// PGDATABASE, which activate() sets along with ODBCINI (see testdb.cpp).
// Each distinct fill is loaded once per process into a template database,
// which every TestDb of that fill copies (CREATE DATABASE ... TEMPLATE); the
// templates are dropped when the process's application object goes.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

// The login prompt answered with no name and no password, so that the data
// source's own credentials are used, as the test data sources are set up.
inline bool dataSourceLogin(QString &user, QString &password)
{
    user.clear();
    password.clear();
    return true;
}

class TestDb
{
  public:
    enum class Fill {
        Bare,  // data source and empty database only, no tables
        Empty, // schema, no rows
        Demo,  // schema and demo data
        Cases, // schema and `cases` generated cases
    };
    enum class Backend { SQLite, PostgreSQL };
    enum class Rights {
        Desk,     // what a desk of the shared database gets (dbsetup::grantDeskRights)
        ReadOnly, // connect and read the tables, nothing else
        None,     // a login of the server with no grant on this database
    };

    explicit TestDb(Fill fill = Fill::Demo, int cases = 0, quint32 seed = 1);
    ~TestDb();
    TestDb(const TestDb &) = delete;
    TestDb &operator=(const TestDb &) = delete;

    // The backend TOXBASE_TEST_BACKEND chooses for this run.
    static Backend chosenBackend();
    Backend backend() const { return backend_; }
    bool isPostgres() const { return backend_ == Backend::PostgreSQL; }

    QString dsn() const { return QStringLiteral("toxbase"); }
    QString dir() const { return dir_.path(); }
    // SQLite: the database file. PostgreSQL: empty.
    QString databaseFile() const;
    // PostgreSQL: the database's name on the cluster. SQLite: empty.
    QString databaseName() const { return pgDatabase_; }
    QString odbcIni() const;

    // Points the data source (and ODBCINI/ODBCSYSINI) at this database again;
    // the constructor does it, so this matters only while several TestDb
    // objects live at once.
    void activate() const;

    // Points the data source at a database that does not exist (SQLite: a
    // file in a missing folder, not to be created; PostgreSQL: a database name
    // the cluster lacks, this one's being dropped), so every login fails.
    void pointAtMissingDatabase();

    // SQLite: how long (ms) a connection opened from now on waits for another
    // program's lock (the data source's Timeout). PostgreSQL has the
    // program's own lock_timeout; nothing changes there.
    void setBusyTimeout(int ms);

    // From the next connection on the database takes no writes, as a file
    // the desk may not write to (SQLite: the data source opens it through a
    // mode=ro URI, which stops root as well) or a server that allows reading
    // only (PostgreSQL: default_transaction_read_only for the database);
    // false takes writes again. Connections already open keep what they had.
    void setReadOnly(bool readOnly);

    // SQLite only: what may lie where the data source looks for its file
    // instead of a toxbase database.
    enum class UnusableFile {
        Text,            // a text file
        Empty,           // a file of no bytes
        Foreign,         // another program's SQLite database, journal mode untouched
        DamagedSchema,   // ours, its list of tables overwritten
        DamagedRegister, // ours, the first page of the register T overwritten
        Missing,         // no file at all
    };
    // Puts such a file in the database's place (the damaged ones need a
    // filled database to damage).
    void makeUnusable(UnusableFile kind);

    // A LOGIN role with the given password and rights on this database; the
    // name is made unique on the cluster (roles are shared by all its
    // databases) and returned. Dropped with the database. SQLite knows no
    // users: the name comes back unchanged and any password is accepted, so
    // only Rights::Desk can be asked for there.
    QString createRole(const QString &name, const QString &password, Rights rights = Rights::Desk);
    // A password made for this run only.
    static QString generatePassword();

    // After rows were inserted with explicit keys: PostgreSQL's identity
    // sequences do not follow them, so later generated keys would collide.
    // Moves every key sequence past the largest key; nothing to do on SQLite.
    void advanceKeys() const;

    // Run on a separate short-lived connection, as another program would.
    // Both throw std::runtime_error with the database's message on failure.
    void exec(const QString &sql) const;
    QVariant scalar(const QString &sql) const;

  private:
    void writeSqliteDsn();
    void setOdbcIniText(const QString &text);
    void createPostgresDatabase(Fill fill, int cases, quint32 seed);
    void dropPostgresDatabase() noexcept;

    QTemporaryDir dir_;
    Backend backend_;
    QString pgDatabase_;
    QString adminConnection_; // ODBC connection string to the cluster's "postgres"
    bool missing_ = false;
    int sqliteTimeoutMs_ = 10000; // what an existing data source of scripts/run has
    bool readOnly_ = false;
    QStringList pgRoles_;
    mutable QString odbcIniText_; // this database's entry in odbc.ini
    QByteArray previousOdbcIni_, previousOdbcSysIni_, previousPgDatabase_;
    bool hadOdbcIni_ = false, hadOdbcSysIni_ = false, hadPgDatabase_ = false;
};

// An open QODBC connection to the active TestDb, under a unique name, closed
// and removed when it goes out of scope. TestDb's own admin connection takes
// a connection string to the cluster's maintenance database instead.
class TestConnection
{
  public:
    explicit TestConnection(const TestDb &testDb);
    ~TestConnection();
    TestConnection(const TestConnection &) = delete;
    TestConnection &operator=(const TestConnection &) = delete;

    QSqlDatabase &db() { return db_; }

  private:
    friend class TestDb;
    TestConnection(const TestDb &testDb, const QString &dataSource);
    QString name_;
    QSqlDatabase db_;
};
