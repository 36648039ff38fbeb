#include "sqlitefile.h"

#include "errors.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <sqlite3.h>
#include <sys/stat.h>

namespace
{
// A writer elsewhere may hold the file for a moment while it is looked at.
constexpr int CheckLockWaitMs = 2000;

[[noreturn]] void refuse(const QString &message)
{
    throw DatabaseError(message, {}, DbFailure::Unusable);
}

// The file opened for reading only, closed however the look ends.
class ReadOnlyDb
{
  public:
    // `immutable`: the file alone holds everything (no log or journal
    // beside it), so it is read as it is, without the locks and the shared
    // memory file a reader of a write-ahead log would create next to it.
    ReadOnlyDb(const QString &path, bool immutable)
    {
        const QByteArray name =
            immutable ? QUrl::fromLocalFile(path).toEncoded() + "?immutable=1" : QFile::encodeName(path);
        m_rc = sqlite3_open_v2(name.constData(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        if (m_rc == SQLITE_OK)
            sqlite3_busy_timeout(m_db, CheckLockWaitMs);
    }
    ~ReadOnlyDb() { sqlite3_close(m_db); }
    ReadOnlyDb(const ReadOnlyDb &) = delete;
    ReadOnlyDb &operator=(const ReadOnlyDb &) = delete;

    // The names of its tables; false with rc() and message() when they cannot be read.
    bool tables(QStringList &out)
    {
        if (m_rc != SQLITE_OK)
            return false;
        sqlite3_stmt *st = nullptr;
        m_rc =
            sqlite3_prepare_v2(m_db, "SELECT name FROM sqlite_master WHERE type='table'", -1, &st, nullptr);
        while (m_rc == SQLITE_OK || m_rc == SQLITE_ROW) {
            m_rc = sqlite3_step(st);
            if (m_rc == SQLITE_ROW)
                out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        }
        sqlite3_finalize(st);
        return m_rc == SQLITE_DONE;
    }
    // What `PRAGMA integrity_check` finds, its lines joined; false with rc()
    // and message() when the check cannot run to its end.
    bool integrity(QString &out)
    {
        if (m_rc != SQLITE_OK)
            return false;
        sqlite3_stmt *st = nullptr;
        m_rc = sqlite3_prepare_v2(m_db, "PRAGMA integrity_check", -1, &st, nullptr);
        QStringList lines;
        while (m_rc == SQLITE_OK || m_rc == SQLITE_ROW) {
            m_rc = sqlite3_step(st);
            if (m_rc == SQLITE_ROW)
                lines << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        }
        sqlite3_finalize(st);
        out = lines.join(u'\n');
        // Ready for the next statement.
        if (m_rc != SQLITE_DONE)
            return false;
        m_rc = SQLITE_OK;
        return true;
    }
    int rc() const { return m_rc & 0xff; }
    QString message() const { return QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(m_rc)); }

  private:
    sqlite3 *m_db = nullptr;
    int m_rc = SQLITE_OK;
};
} // namespace

SqliteFile::SqliteFile(const QString &database)
{
    // The driver opens its Database with URIs allowed: file:path?options.
    if (database.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        m_path = QUrl(database).toLocalFile();
    else if (database != QLatin1String(":memory:"))
        m_path = database;
}

void SqliteFile::check(const QStringList &tables, const QString &dataSource) const
{
    const QByteArray native = QFile::encodeName(m_path);
    struct stat st;
    if (::stat(native.constData(), &st) != 0) {
        if (errno == ENOENT)
            refuse(QStringLiteral("Файл базы данных «%1» не найден: проверьте, где он лежит, и параметр "
                                  "Database источника данных «%2»")
                       .arg(m_path, dataSource));
        refuse(QStringLiteral("Файл базы данных «%1» недоступен (%2): проверьте права на него и на его папку")
                   .arg(m_path, QString::fromLocal8Bit(std::strerror(errno))));
    }
    QFile f(m_path);
    if (S_ISDIR(st.st_mode) || !f.open(QIODevice::ReadOnly))
        refuse(QStringLiteral("Файл базы данных «%1» не удаётся прочитать: проверьте, что это файл и что "
                              "права позволяют его читать")
                   .arg(m_path));
    // An empty file is an empty database to SQLite; anything else starts so.
    const QByteArray head = f.read(16);
    f.close();
    if (!head.isEmpty() && head != QByteArray("SQLite format 3\0", 16))
        refuse(QStringLiteral("Файл «%1» не является базой данных: укажите в источнике данных «%2» файл "
                              "базы toxbase")
                   .arg(m_path, dataSource));

    // A write-ahead log or a journal beside the file may hold what the file
    // does not yet: then it is read as a reader of the database would.
    const bool pending =
        QFile::exists(m_path + QStringLiteral("-wal")) || QFile::exists(m_path + QStringLiteral("-journal"));
    ReadOnlyDb db(m_path, !pending);
    QStringList found;
    if (!db.tables(found)) {
        if (db.rc() == SQLITE_CORRUPT || db.rc() == SQLITE_NOTADB)
            refuse(QStringLiteral("Файл базы данных «%1» повреждён: восстановите его из резервной копии.\n%2")
                       .arg(m_path, db.message()));
        // Locked or not readable from outside the driver: the driver decides.
        return;
    }
    for (const QString &t : tables)
        if (found.contains(t, Qt::CaseInsensitive))
            return;
    refuse(QStringLiteral("В файле «%1» нет таблиц базы toxbase: укажите в источнике данных «%2» файл "
                          "базы toxbase")
               .arg(m_path, dataSource));
}

void SqliteFile::checkCopy(const QStringList &tables) const
{
    QFileInfo info(m_path);
    if (!info.isFile() || !info.isReadable())
        refuse(QStringLiteral("Файл «%1» не найден или не читается").arg(m_path));
    const bool pending =
        QFile::exists(m_path + QStringLiteral("-wal")) || QFile::exists(m_path + QStringLiteral("-journal"));
    ReadOnlyDb db(m_path, !pending);
    QString verdict;
    if (!db.integrity(verdict)) {
        if (db.rc() == SQLITE_NOTADB)
            refuse(QStringLiteral("Файл «%1» не является базой данных").arg(m_path));
        if (db.rc() == SQLITE_CORRUPT)
            refuse(QStringLiteral("Файл «%1» повреждён.\n%2").arg(m_path, db.message()));
        refuse(QStringLiteral("Файл «%1» не удаётся прочитать.\n%2").arg(m_path, db.message()));
    }
    if (verdict != QLatin1String("ok"))
        refuse(QStringLiteral("Файл «%1» повреждён: проверка целостности нашла ошибки.\n%2")
                   .arg(m_path, verdict.left(500)));
    QStringList found;
    if (!db.tables(found))
        refuse(QStringLiteral("Файл «%1» не удаётся прочитать.\n%2").arg(m_path, db.message()));
    QStringList missing;
    for (const QString &t : tables)
        if (!found.contains(t, Qt::CaseInsensitive))
            missing << t;
    if (!missing.isEmpty())
        refuse(QStringLiteral("В файле «%1» нет таблиц базы toxbase: %2")
                   .arg(m_path, missing.join(QStringLiteral(", "))));
}

void SqliteFile::remember()
{
    struct stat st;
    m_remembered = ::stat(QFile::encodeName(m_path).constData(), &st) == 0;
    m_device = m_remembered ? st.st_dev : 0;
    m_inode = m_remembered ? st.st_ino : 0;
}

bool SqliteFile::isStillTheSame() const
{
    if (!m_remembered)
        return true;
    struct stat st;
    if (::stat(QFile::encodeName(m_path).constData(), &st) != 0)
        return false;
    return st.st_dev == m_device && st.st_ino == m_inode;
}
