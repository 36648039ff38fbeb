#include "connection.h"

#include "changewatch.h"
#include "dbsetup.h"
#include "errors.h"
#include "odbcentry.h"
#include "waitcursor.h"

#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <algorithm>
#include <sql.h>
#include <sqlext.h>

namespace
{
QString readDbmsName(const QSqlDatabase &db)
{
    const QVariant h = db.driver()->handle();
    if (!h.isValid())
        return {};
    SQLHANDLE hdbc = *static_cast<SQLHANDLE const *>(h.constData());
    SQLCHAR buf[256] = {0};
    SQLSMALLINT len = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(hdbc, SQL_DBMS_NAME, buf, sizeof buf, &len)))
        return {};
    return QString::fromUtf8(reinterpret_cast<const char *>(buf));
}

// A value as it goes into an ODBC connection string: braced ("{…}", "}"
// doubled) so that a ';' in it cannot end it and start an attribute of the
// typist's choosing. The PostgreSQL driver unbraces a password but keeps the
// braces of a user name as part of the name, so a user name is braced only
// where it would be misread bare. Empty stays empty (no attribute at all).
QString connectionValue(const QString &value, bool alwaysBraced)
{
    if (value.isEmpty() || (!alwaysBraced && !value.contains(u';') && !value.startsWith(u'{')))
        return value;
    QString v = value;
    v.replace(u'}', QLatin1String("}}"));
    return u'{' + v + u'}';
}

// Refuses what the drivers could not be given exactly as typed.
void checkLoginText(const QString &what, const QString &text)
{
    const qsizetype bad = SqlDialect::firstUncarriableUnit(text);
    if (bad >= 0)
        throw DatabaseError(QStringLiteral("%1 содержит %2, который драйвер базы данных получил бы "
                                           "искажённым; подключение не выполнено")
                                .arg(what, SqlDialect::describeUncarriable(text[bad])));
}
} // namespace

QString databaseMessage(const QSqlError &e)
{
    QString m = e.databaseText().trimmed();
    if (m.isEmpty())
        m = e.driverText().trimmed();
    // The driver manager prefixes its own tags, e.g. "[unixODBC][Driver Manager]".
    static const QString mgr = QStringLiteral("[unixODBC]");
    while (m.startsWith(mgr))
        m = m.mid(mgr.size());
    return m;
}

Connection::Connection(const QString &objectName, QObject *parent)
    : QObject(parent), m_connName(objectName + u'-' + QUuid::createUuid().toString(QUuid::WithoutBraces)),
      m_history(new StatementHistory(this)), m_changes(new ChangeWatch(this))
{
    setObjectName(objectName);
}

Connection::~Connection()
{
    close();
    if (QSqlDatabase::contains(m_connName))
        QSqlDatabase::removeDatabase(m_connName);
}

QString Connection::dataSourceName() const
{
    const auto parts = m_connectionString.split(u';', Qt::SkipEmptyParts);
    for (const QString &p : parts) {
        const qsizetype eq = p.indexOf(u'=');
        if (eq > 0 && p.left(eq).trimmed().compare(QLatin1String("Data Source"), Qt::CaseInsensitive) == 0)
            return p.mid(eq + 1).trimmed();
    }
    return {};
}

void Connection::open()
{
    if (isOpen())
        return;
    QString user = m_user;
    for (;;) {
        QString password;
        if (!m_prompt || !m_prompt(user, password))
            throw LoginCancelled();
        try {
            openWith(user, password);
            return;
        } catch (const DatabaseError &e) {
            if (!m_report)
                throw;
            m_report(e.message());
        }
    }
}

void Connection::openWith(const QString &user, const QString &password)
{
    if (isOpen())
        return;
    ensureUtf8Ctype();
    checkLoginText(QStringLiteral("Имя пользователя"), user);
    checkLoginText(QStringLiteral("Пароль"), password);
    const WaitCursor wait;
    // An SQLite file is looked at before the driver gets it: the driver would
    // create a missing one and set the journal mode of any other, ours or not.
    const OdbcEntry entry = OdbcEntry::read(dataSourceName());
    SqliteFile file(entry.isSqlite() ? entry.database : QString());
    if (!file.isEmpty())
        file.check(dbsetup::tableNames(), dataSourceName());
    // The SQLite driver runs a write that found the database locked again
    // for its own Timeout, after SQLite's busy handler has waited: this keeps
    // its part to a millisecond, and the session's busy_timeout does the waiting.
    const QString driverOptions = entry.isSqlite() ? QStringLiteral(";Timeout=1") : QString();
    const int lockWaitMs =
        entry.isSqlite() ? std::min(entry.sqliteTimeoutMs(), MaxLockWaitMs) : MaxLockWaitMs;
    QSqlDatabase db = QSqlDatabase::contains(m_connName)
                          ? QSqlDatabase::database(m_connName, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_connName);
    db.setDatabaseName(dataSourceName() + driverOptions);
    // Qt's ODBC driver splices the user name and password into the connection
    // string as they are ("DSN=…;UID=<user>;PWD=<password>"), so it is given
    // them in the string's own escaped form.
    const bool ok = db.open(connectionValue(user, false), connectionValue(password, true));
    // Keep the password out of the connection's properties once it is used.
    db.setPassword(QString());
    if (!ok) {
        const QString msg = databaseMessage(db.lastError());
        db.close();
        throw DatabaseError(msg.isEmpty() ? QStringLiteral("Не удалось подключиться к базе данных") : msg);
    }
    m_dbms = readDbmsName(db);
    try {
        m_dialect = SqlDialect::forDbms(m_dbms);
    } catch (...) {
        db.close();
        throw;
    }
    for (const QString &s : m_dialect->sessionSetup(lockWaitMs)) {
        QSqlQuery q(db);
        if (!q.exec(s)) {
            const QString msg = databaseMessage(q.lastError());
            db.close();
            throw DatabaseError(msg, s);
        }
    }
    if (entry.isSqlite())
        checkTextFolding(db, entry);
    file.remember();
    m_file = file;
    m_user = user;
    m_driverOptions = driverOptions;
    m_lockWaitMs = lockWaitMs;
    m_readers.clear();
    // A server's reader is made while the password is at hand, which is
    // kept nowhere; SQLite's are made as they are needed.
    if (m_dialect->readersShareConnection())
        if (auto slot = openReader(user, password))
            m_readers.push_back(std::move(slot));
    // Its server connection too needs the password, here only.
    watchChanges(entry, user, password);
    emit opened();
}

void Connection::watchChanges(const OdbcEntry &entry, const QString &user, const QString &password)
{
    if (entry.isSqlite()) {
        m_changes->watchSqlite(m_connName);
        return;
    }
    if (!m_dbms.contains(QLatin1String("PostgreSQL"), Qt::CaseInsensitive))
        return;
    // Notifications our own connection caused carry its backend's pid.
    QSqlQuery q(database());
    if (!q.exec(QStringLiteral("SELECT pg_backend_pid()")) || !q.next())
        return;
    const int pid = q.value(0).toInt();
    q.finish();
    m_changes->watchServer(entry, user, password, pid);
}

std::shared_ptr<ReaderSlot> Connection::openReader(const QString &user, const QString &password)
{
    // A reader of an earlier login may still be reading under its own name.
    const QString name = m_connName + QStringLiteral("-reader-") + QString::number(++m_readerSerial);
    {
        QSqlDatabase db = QSqlDatabase::contains(name)
                              ? QSqlDatabase::database(name, false)
                              : QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
        db.setDatabaseName(readerDataSource());
        const bool ok = db.open(connectionValue(user, false), connectionValue(password, true));
        db.setPassword(QString());
        bool ready = ok;
        if (ok) {
            QStringList setup = m_dialect->sessionSetup(m_lockWaitMs);
            setup << m_dialect->readerSetup();
            for (const QString &s : std::as_const(setup)) {
                QSqlQuery q(db);
                ready = ready && q.exec(s);
            }
        }
        if (!ready) {
            // Without a reader every result is read whole, as it always could be.
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            return {};
        }
    }
    return std::make_shared<ReaderSlot>(name, m_dialect->readersShareConnection());
}

QString Connection::readerDataSource() const
{
    return dataSourceName() + m_driverOptions + (m_dialect ? m_dialect->readerOptions() : QString());
}

QString Connection::readerConnectionString() const
{
    return QStringLiteral("DSN=") + readerDataSource();
}

ReaderLease Connection::reader()
{
    if (!isOpen() || !m_dialect)
        return {};
    if (m_dialect->readersShareConnection())
        return m_readers.empty() ? ReaderLease() : ReaderLease(m_readers.front());
    for (const auto &slot : m_readers)
        if (slot->users() == 0)
            return ReaderLease(slot);
    // Each result read at once keeps a connection: a few are plenty.
    constexpr size_t MaxReaders = 12;
    if (m_readers.size() >= MaxReaders)
        return {};
    auto slot = openReader(m_user, QString());
    if (!slot)
        return {};
    m_readers.push_back(slot);
    return ReaderLease(std::move(slot));
}

ReaderSlot::ReaderSlot(const QString &connName, bool transactional)
    : m_connName(connName), m_transactional(transactional)
{
}

ReaderSlot::~ReaderSlot()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_connName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connName);
}

QSqlDatabase ReaderSlot::database() const
{
    return QSqlDatabase::database(m_connName, false);
}

void ReaderSlot::acquire()
{
    if (m_users++ == 0 && m_transactional)
        database().transaction();
}

void ReaderSlot::release()
{
    if (--m_users == 0 && m_transactional)
        database().commit();
}

void Connection::checkTextFolding(QSqlDatabase &db, const OdbcEntry &entry)
{
    // SQLite's own LIKE, lower() and upper() know the case of Latin letters
    // only: without our extension '%АЛКОГОЛЬ%' finds none of the cases
    // written in small letters, and nothing would say the answer is wrong.
    QSqlQuery probe(db);
    if (probe.exec(QStringLiteral("SELECT lower('Ж') = 'ж' AND upper('ж') = 'Ж' AND 'Ж' LIKE 'ж'")) &&
        probe.next() && probe.value(0).toInt() == 1)
        return;
    const QString ext = entry.loadExt;
    const QString named =
        ext.isEmpty()
            ? QStringLiteral("не указано в источнике данных «%1» (параметр LoadExt)").arg(dataSourceName())
            : QStringLiteral("«%1» из источника данных «%2» (параметр LoadExt) не загрузилось")
                  .arg(ext, dataSourceName());
    QString why;
    if (ext.contains(u','))
        why = QStringLiteral(": в пути есть запятая, а драйвер SQLite делит LoadExt по запятым");
    else if (!ext.isEmpty() && !QFileInfo::exists(ext))
        why = QStringLiteral(": такого файла нет");
    m_dialect->setTextFoldingFault(QStringLiteral("а расширение поиска %1, и русские буквы сравнивались бы с "
                                                  "учётом регистра: нашлись бы не все записи")
                                       .arg(named));
    if (m_textFoldingReported || !m_report)
        return;
    m_textFoldingReported = true;
    m_report(
        QStringLiteral("Расширение поиска %1%2.\nБез него поиск по тексту различает строчные и прописные "
                       "русские буквы и находит не все записи, поэтому запросы с LIKE, lower() и upper() "
                       "не выполняются; остальная работа с базой возможна. Переустановите программу или "
                       "укажите в LoadExt путь к файлу libtbunicode.so без запятых")
            .arg(named, why));
}

void Connection::close()
{
    m_stale = false;
    m_changes->stop();
    if (!QSqlDatabase::contains(m_connName))
        return;
    // Readers still in use close when their last cursor ends.
    m_readers.clear();
    QSqlDatabase db = QSqlDatabase::database(m_connName, false);
    if (db.isOpen()) {
        emit aboutToClose();
        db.close();
        emit closed();
    }
}

void Connection::ensureOpen()
{
    if (m_stale)
        close();
    if (isOpen() && !m_file.isStillTheSame()) {
        close();
        throw DatabaseError(QStringLiteral("Файл базы данных «%1» удалён или заменён другим, пока программа "
                                           "работала, и в него ничего не записано: верните файл на место и "
                                           "повторите, программа подключится к нему заново")
                                .arg(m_file.path()),
                            {}, DbFailure::Unusable);
    }
    if (!isOpen())
        open();
}

bool Connection::checkAlive()
{
    if (!isOpen())
        return false;
    QSqlDatabase db = database();
    QSqlQuery probe(db);
    if (!probe.exec(QStringLiteral("SELECT 1")))
        close();
    return isOpen();
}

QSqlQuery Connection::select(const QString &sql, const QVariantList &binds)
{
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw failure(databaseMessage(q.lastError()), sql);
    for (const QVariant &v : binds)
        q.addBindValue(dialect().toStorage(v));
    if (!q.exec())
        throw failure(databaseMessage(q.lastError()), sql);
    return q;
}

DatabaseError Connection::failure(QString text, const QString &sql)
{
    if (text.isEmpty())
        text = QStringLiteral("Ошибка базы данных");
    const bool wasOpen = isOpen();
    DbFailure kind = m_dialect ? m_dialect->classify(text) : DbFailure::Other;
    switch (kind) {
    case DbFailure::ReadOnly:
    case DbFailure::DiskError:
    case DbFailure::Unusable:
        // The connection keeps the file as it found it (opened read-only, in
        // error): only a new one sees it writable or mended again.
        m_stale = true;
        break;
    default:
        if (wasOpen && !checkAlive())
            kind = DbFailure::ConnectionLost;
        break;
    }
    const QString file = m_file.path();
    QString what;
    switch (kind) {
    case DbFailure::Other:
        return DatabaseError(text, sql, kind);
    case DbFailure::Locked:
        what = QStringLiteral("Запись занята другим пользователем, ожидание прервано; изменения не записаны, "
                              "повторите позже.");
        break;
    case DbFailure::ReadOnly:
        what = file.isEmpty()
                   ? QStringLiteral("База данных принимает только чтение, изменения не записаны: повторите, "
                                    "когда запись в неё будет разрешена.")
                   : QStringLiteral("Файл базы данных «%1» открыт только для чтения, изменения не записаны: "
                                    "разрешите запись в него и повторите.")
                         .arg(file);
        break;
    case DbFailure::DiskError:
        what = file.isEmpty()
                   ? QStringLiteral("На сервере базы данных сбой или нехватка места на диске: сообщите "
                                    "администратору сервера и повторите позже.")
                   : QStringLiteral("Сбой диска или нехватка места при работе с файлом базы данных «%1»: "
                                    "проверьте диск и место на нём и повторите.")
                         .arg(file);
        break;
    case DbFailure::Unusable:
        what =
            QStringLiteral("Файл базы данных «%1» повреждён: восстановите его из резервной копии.").arg(file);
        break;
    case DbFailure::ConnectionLost:
        what = QStringLiteral("Связь с сервером базы данных потеряна: повторите действие, программа "
                              "подключится заново.");
        break;
    case DbFailure::NoRights:
        what = QStringLiteral("Недостаточно прав в базе данных для этого действия: обратитесь к "
                              "администратору базы данных.");
        break;
    }
    return DatabaseError(what + u'\n' + text, sql, kind);
}

bool Connection::isOpen() const
{
    return QSqlDatabase::contains(m_connName) && QSqlDatabase::database(m_connName, false).isOpen();
}

QSqlDatabase Connection::database() const
{
    return QSqlDatabase::database(m_connName, false);
}

const SqlDialect &Connection::dialect() const
{
    if (!m_dialect)
        throw DatabaseError(QStringLiteral("Нет подключения к базе данных"));
    return *m_dialect;
}
