#pragma once

#include "dialect.h"
#include "sqlitefile.h"
#include "statementhistory.h"
#include "utf8locale.h"

#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariantList>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct OdbcEntry;
class ChangeWatch;

// A connection of the data source's own that results are read from a part at
// a time while the main connection writes: a cursor left open on the main
// one would hold back (SQLite: leave uncommitted) what is written meanwhile.
// It lives as long as the cursors reading on it, after the main connection
// if need be.
class ReaderSlot
{
  public:
    ReaderSlot(const QString &connName, bool transactional);
    ~ReaderSlot();
    ReaderSlot(const ReaderSlot &) = delete;
    ReaderSlot &operator=(const ReaderSlot &) = delete;
    QSqlDatabase database() const;
    int users() const { return m_users; }
    // A cursor begins or ends reading on it. On a server the cursors live in
    // one transaction, begun by the first and ended by the last, so that no
    // snapshot is held longer than something reads.
    void acquire();
    void release();
    // Held around each use of the connection's handle: readers read on
    // threads of their own, several on one connection where it is shared.
    std::mutex &mutex() { return m_mutex; }

  private:
    std::mutex m_mutex;
    QString m_connName;
    bool m_transactional;
    int m_users = 0;
};

// A cursor's hold on a reader, given back however it ends.
class ReaderLease
{
  public:
    ReaderLease() = default;
    explicit ReaderLease(std::shared_ptr<ReaderSlot> slot) : m_slot(std::move(slot))
    {
        if (m_slot)
            m_slot->acquire();
    }
    ~ReaderLease() { reset(); }
    ReaderLease(ReaderLease &&o) noexcept : m_slot(std::move(o.m_slot)) {}
    ReaderLease &operator=(ReaderLease &&o) noexcept
    {
        if (this != &o) {
            reset();
            m_slot = std::move(o.m_slot);
        }
        return *this;
    }
    explicit operator bool() const { return bool(m_slot); }
    QSqlDatabase database() const { return m_slot->database(); }
    std::mutex &mutex() const { return m_slot->mutex(); }
    void reset()
    {
        if (m_slot)
            m_slot->release();
        m_slot.reset();
    }

  private:
    std::shared_ptr<ReaderSlot> m_slot;
};

// The one connection of the program to its ODBC data source. Every opening
// asks for a user name and a password; the password goes to the driver and is
// kept nowhere else.
class Connection : public QObject
{
    Q_OBJECT
  public:
    // Asks for credentials; false means the user cancelled. `user` comes in as
    // the name typed last time (empty at first).
    using LoginPrompt = std::function<bool(QString &user, QString &password)>;
    // Shows a failed attempt before the user is asked again.
    using FailureReport = std::function<void(const QString &message)>;

    // The longest a statement waits for another program's lock, whatever
    // the data source says: a desk must not stand frozen for long.
    static constexpr int MaxLockWaitMs = 5000;

    explicit Connection(const QString &objectName, QObject *parent = nullptr);
    ~Connection() override;

    void setConnectionString(const QString &s) { m_connectionString = s; }
    QString connectionString() const { return m_connectionString; }
    // The ODBC data source named by "Data Source=" of the connection string.
    QString dataSourceName() const;

    void setLoginPrompt(LoginPrompt p) { m_prompt = std::move(p); }
    // Without a failure report, a failed attempt throws; with one, it is
    // reported and the user is asked again until success or Cancel. It also
    // tells, once for the program's run, of an SQLite connection without the
    // search extension: the connection goes on, and refuses the statements
    // that compare texts (see SqlDialect::setTextFoldingFault).
    void setFailureReport(FailureReport r) { m_report = std::move(r); }

    // Throws LoginCancelled or DatabaseError.
    void open();
    // Opens with the given credentials, no prompt; throws DatabaseError.
    void openWith(const QString &user, const QString &password);
    void close();
    bool isOpen() const;
    // Opens again (asking for the login) when the connection was closed or
    // lost. Throws DatabaseError, and closes, when the SQLite file was
    // deleted or replaced since it was opened: nothing may go into a file
    // that is no longer there.
    void ensureOpen();
    // Called after a statement failed: when the server no longer answers, the
    // connection is closed so that the next operation connects again.
    // False when it is closed.
    bool checkAlive();
    // A statement failed with the database's message: the error the user
    // sees, a sentence saying what happened and what to do first for the
    // common failures. A connection that can no longer be trusted (the
    // server gone, the file read-only, failing or damaged) is closed, so
    // that the next operation connects afresh and sees the database as it
    // is by then; one that still runs the failed statement is closed by
    // that next operation, once the statement is gone.
    DatabaseError failure(QString databaseText, const QString &sql);
    // Runs a statement of ours (already in the database's own form) with
    // `binds` bound in order as stored values, ready for next(); throws
    // failure() when the database refuses it.
    QSqlQuery select(const QString &sql, const QVariantList &binds = {});
    // A reader for a result read a part at a time; an empty lease when there
    // is none to be had (then the result is read whole on this connection).
    ReaderLease reader();
    // The data source string readers connect with (no credentials in it).
    QString readerConnectionString() const;
    // The SQLite file behind the open connection; empty for a server.
    QString databaseFile() const { return m_file.path(); }

    QSqlDatabase database() const;
    const SqlDialect &dialect() const;
    QString dbmsName() const { return m_dbms; }
    QString userName() const { return m_user; }
    // What the windows ran on this connection since the program started.
    StatementHistory *history() const { return m_history; }
    // Changes other desks (other programs on the SQLite file) make while
    // the connection is open; started by each login, stopped by close().
    ChangeWatch *changeWatch() const { return m_changes; }

  signals:
    void opened();
    // Before the driver lets the connection go: statements kept prepared on
    // it must go first.
    void aboutToClose();
    void closed();

  private:
    void checkTextFolding(QSqlDatabase &db, const OdbcEntry &entry);
    std::shared_ptr<ReaderSlot> openReader(const QString &user, const QString &password);
    // The data source and driver options readers are opened with.
    QString readerDataSource() const;
    void watchChanges(const OdbcEntry &entry, const QString &user, const QString &password);

    QString m_connectionString;
    QString m_connName;
    QString m_dbms;
    QString m_user;
    LoginPrompt m_prompt;
    FailureReport m_report;
    SqliteFile m_file;
    bool m_stale = false; // to be closed before the next operation
    bool m_textFoldingReported = false;
    std::unique_ptr<SqlDialect> m_dialect;
    StatementHistory *m_history;
    ChangeWatch *m_changes;
    QString m_driverOptions;
    int m_lockWaitMs = 0;
    std::vector<std::shared_ptr<ReaderSlot>> m_readers;
    int m_readerSerial = 0;
};

// The message of a Qt SQL error as the user should read it.
class QSqlError;
QString databaseMessage(const QSqlError &e);
