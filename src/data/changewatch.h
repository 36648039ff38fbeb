#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

struct OdbcEntry;
class QSocketNotifier;
class QTimer;
struct pg_conn;

// Tells that other desks changed what the program shows, without touching
// anything shown: the windows decide when to read again.
//
// On PostgreSQL the tables' triggers send a notification on the channel
// ChannelName with "<table> <backend pid>" as payload. A connection of its
// own listens, for libpq's notifications are what ODBC does not pass on;
// those sent by our own main connection (its backend pid) are not counted.
// One notification is one transaction of another desk that changed a watched
// table (the server sends a transaction's equal notifications once).
//
// On SQLite the file's data version (PRAGMA data_version) on the main
// connection moves when another connection commits to the file; it is read
// while the program is idle and outside a transaction of ours. Each reading
// that finds it moved counts once, however many commits it covers.
class ChangeWatch : public QObject
{
    Q_OBJECT
  public:
    static constexpr const char *ChannelName = "toxbase_changes";
    static constexpr int SqlitePollMs = 1000;

    explicit ChangeWatch(QObject *parent = nullptr);
    ~ChangeWatch() override;

    // The tables whose changes are counted (as the schema names them;
    // compared without regard to case). "T" unless set.
    void setTables(const QStringList &tables) { m_tables = tables; }
    QStringList tables() const { return m_tables; }

    // Listens on a connection of its own to the server of `entry`, logged in
    // as `user` (the entry's Username when empty) with `password`, which is
    // not kept. `ownPid` is the main connection's backend pid. False, and
    // no watch, when the server cannot be reached or refuses: the program
    // works on without the notice.
    bool watchServer(const OdbcEntry &entry, const QString &user, const QString &password, int ownPid);
    // Watches the file behind the main connection `connectionName`.
    bool watchSqlite(const QString &connectionName);
    void stop();
    bool isWatching() const { return m_pg || m_poll; }
    // Why the last watchServer() failed, as libpq told.
    QString lastError() const { return m_error; }

    // Changes counted since the last reset().
    int count() const { return m_count; }
    // The windows read again: counting starts afresh.
    void reset();

    // Reads what has come in at once, instead of waiting for the event loop.
    void checkNow();

  signals:
    // `count` changes by others since the last reset().
    void changesFromOthers(int count);

  private:
    void readNotifications();
    void pollSqlite();
    void add(int n);

    QStringList m_tables{QStringLiteral("T")};
    pg_conn *m_pg = nullptr;
    QSocketNotifier *m_notifier = nullptr;
    int m_ownPid = 0;
    QTimer *m_poll = nullptr;
    QString m_sqliteConnection;
    QVariant m_dataVersion;
    qint64 m_journalSeen = -1; // the last journal row at the last poll; -1 without a journal
    int m_count = 0;
    QString m_error;
};
