#include "changewatch.h"

#include "odbcentry.h"

#include <QSocketNotifier>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTimer>
#include <libpq-fe.h>
#include <sql.h>
#include <sqlext.h>
#include <vector>

ChangeWatch::ChangeWatch(QObject *parent) : QObject(parent) {}

ChangeWatch::~ChangeWatch()
{
    stop();
}

bool ChangeWatch::watchServer(const OdbcEntry &entry, const QString &user, const QString &password,
                              int ownPid)
{
    stop();
    m_error.clear();
    const QByteArray host = entry.servername.toUtf8();
    const QByteArray port = entry.port.toUtf8();
    // An entry without Database leaves it to PGDATABASE, as the driver does.
    const QByteArray dbname = entry.database.toUtf8();
    const QByteArray login = (user.isEmpty() ? entry.username : user).toUtf8();
    const QByteArray sslmode = entry.sslMode.toLower().toUtf8();
    QByteArray secret = password.toUtf8();
    // Empty values are left to libpq's own defaults (environment, service).
    std::vector<const char *> keys, values;
    const auto put = [&](const char *k, const QByteArray &v) {
        if (!v.isEmpty()) {
            keys.push_back(k);
            values.push_back(v.constData());
        }
    };
    put("host", host);
    put("port", port);
    put("dbname", dbname);
    put("user", login);
    put("password", secret);
    put("sslmode", sslmode);
    static const QByteArray app("toxbase changes");
    put("application_name", app);
    static const QByteArray wait("10");
    put("connect_timeout", wait);
    keys.push_back(nullptr);
    values.push_back(nullptr);
    PGconn *c = PQconnectdbParams(keys.data(), values.data(), 0);
    secret.fill('\0');
    if (PQstatus(c) != CONNECTION_OK) {
        m_error = QString::fromUtf8(PQerrorMessage(c)).trimmed();
        PQfinish(c);
        return false;
    }
    PGresult *r = PQexec(c, (QByteArray("LISTEN ") + ChannelName).constData());
    const bool listening = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    if (!listening || PQsetnonblocking(c, 1) != 0) {
        m_error = QString::fromUtf8(PQerrorMessage(c)).trimmed();
        PQfinish(c);
        return false;
    }
    m_pg = c;
    m_ownPid = ownPid;
    m_notifier = new QSocketNotifier(PQsocket(c), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ChangeWatch::readNotifications);
    return true;
}

bool ChangeWatch::watchSqlite(const QString &connectionName)
{
    stop();
    m_sqliteConnection = connectionName;
    m_dataVersion = QVariant();
    m_journalSeen = -1;
    m_poll = new QTimer(this);
    m_poll->setInterval(SqlitePollMs);
    connect(m_poll, &QTimer::timeout, this, &ChangeWatch::pollSqlite);
    m_poll->start();
    pollSqlite(); // the version the program starts from
    return true;
}

void ChangeWatch::stop()
{
    // Either may be what called: it goes once the call is over.
    if (m_notifier) {
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
    }
    m_notifier = nullptr;
    if (m_pg)
        PQfinish(m_pg);
    m_pg = nullptr;
    if (m_poll) {
        m_poll->stop();
        m_poll->deleteLater();
    }
    m_poll = nullptr;
    m_sqliteConnection.clear();
    m_dataVersion = QVariant();
    m_journalSeen = -1;
}

void ChangeWatch::reset()
{
    m_count = 0;
}

void ChangeWatch::checkNow()
{
    if (m_pg)
        readNotifications();
    if (m_poll)
        pollSqlite();
}

void ChangeWatch::add(int n)
{
    if (n <= 0)
        return;
    m_count += n;
    emit changesFromOthers(m_count);
}

void ChangeWatch::readNotifications()
{
    if (!m_pg)
        return;
    if (!PQconsumeInput(m_pg) || PQstatus(m_pg) == CONNECTION_BAD) {
        // The server went away: the desk works on, without the notice, until
        // it logs in again.
        m_error = QString::fromUtf8(PQerrorMessage(m_pg)).trimmed();
        stop();
        return;
    }
    int found = 0;
    while (PGnotify *n = PQnotifies(m_pg)) {
        const QString payload = QString::fromUtf8(n->extra);
        PQfreemem(n);
        const qsizetype space = payload.lastIndexOf(u' ');
        const QString table = payload.left(space);
        bool ok = false;
        const int pid = space < 0 ? 0 : payload.mid(space + 1).toInt(&ok);
        if (ok && pid == m_ownPid)
            continue;
        if (m_tables.contains(table, Qt::CaseInsensitive))
            ++found;
    }
    add(found);
}

void ChangeWatch::pollSqlite()
{
    if (!QSqlDatabase::contains(m_sqliteConnection))
        return;
    QSqlDatabase db = QSqlDatabase::database(m_sqliteConnection, false);
    if (!db.isOpen())
        return;
    // In a transaction of ours the version would be that of our snapshot, and
    // a statement between ours would be one more in the middle of it.
    const QVariant h = db.driver()->handle();
    if (!h.isValid())
        return;
    SQLHANDLE hdbc = *static_cast<SQLHANDLE const *>(h.constData());
    SQLULEN autocommit = SQL_AUTOCOMMIT_ON;
    if (!SQL_SUCCEEDED(SQLGetConnectAttr(hdbc, SQL_ATTR_AUTOCOMMIT, &autocommit, 0, nullptr)) ||
        autocommit != SQL_AUTOCOMMIT_ON)
        return;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("PRAGMA data_version")) || !q.next())
        return;
    const QVariant version = q.value(0);
    q.finish();
    bool moved = m_dataVersion.isValid() && version != m_dataVersion;
    // The version moves with any write of another connection; the journal
    // tells whether it was to a watched table. Our own rows since the last
    // poll are among those looked at, which at worst tells a change of
    // another table made in the same second. A file without the journal
    // tells every change.
    qint64 journalLast = -1;
    if (q.exec(QStringLiteral("SELECT max(Код_записи) FROM журнал_изменений")) && q.next())
        journalLast = q.value(0).isNull() ? 0 : q.value(0).toLongLong();
    q.finish();
    if (moved && journalLast >= 0 && m_journalSeen >= 0 && !m_tables.isEmpty()) {
        QStringList marks;
        for (int i = 0; i < m_tables.size(); ++i)
            marks << QStringLiteral("?");
        QSqlQuery w(db);
        w.setForwardOnly(true);
        w.prepare(QStringLiteral("SELECT 1 FROM журнал_изменений WHERE Код_записи > ? AND Код_записи <= ? "
                                 "AND таблица IN (%1) LIMIT 1")
                      .arg(marks.join(u',')));
        w.addBindValue(m_journalSeen);
        w.addBindValue(journalLast);
        for (const QString &t : std::as_const(m_tables))
            w.addBindValue(t);
        moved = w.exec() ? w.next() : true;
    }
    m_dataVersion = version;
    m_journalSeen = journalLast;
    if (moved)
        add(1);
}
