#pragma once

// A throwaway toxbase database for one test: its own SQLite file and its own
// ODBC configuration (ODBCINI, ODBCSYSINI) in a temporary folder, so the code
// under test opens the data source "toxbase" exactly as in production, through
// the real driver manager and driver, and never sees the user's files.

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

class TestDb
{
  public:
    enum class Fill {
        Bare,  // data source and empty file only, no tables
        Empty, // schema, no rows
        Demo,  // schema and demo data
        Cases, // schema and `cases` generated cases
    };

    explicit TestDb(Fill fill = Fill::Demo, int cases = 0, quint32 seed = 1);
    ~TestDb();
    TestDb(const TestDb &) = delete;
    TestDb &operator=(const TestDb &) = delete;

    QString dsn() const { return QStringLiteral("toxbase"); }
    QString dir() const { return dir_.path(); }
    QString databaseFile() const;
    QString odbcIni() const;

    // Points ODBCINI/ODBCSYSINI at this database again; the constructor does
    // it, so this matters only while several TestDb objects live at once.
    void activate() const;

    // Run on a separate short-lived connection, as another program would.
    // Both throw std::runtime_error with the database's message on failure.
    void exec(const QString &sql) const;
    QVariant scalar(const QString &sql) const;

  private:
    QTemporaryDir dir_;
    QByteArray previousOdbcIni_, previousOdbcSysIni_;
    bool hadOdbcIni_ = false, hadOdbcSysIni_ = false;
};

// An open QODBC connection to the active TestDb, under a unique name, closed
// and removed when it goes out of scope.
class TestConnection
{
  public:
    explicit TestConnection(const TestDb &testDb);
    ~TestConnection();
    TestConnection(const TestConnection &) = delete;
    TestConnection &operator=(const TestConnection &) = delete;

    QSqlDatabase &db() { return db_; }

  private:
    QString name_;
    QSqlDatabase db_;
};
