#include "sqlitefile.h"

#include "errors.h"
#include "sqliteconfig.h"
#include "sqliteschema.h"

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

// The first line of SQLite's own text that says something: an integrity
// check's report starts with the name of the database it looked at.
QString firstLine(const QString &text)
{
    for (const QString &line : text.split(u'\n', Qt::SkipEmptyParts))
        if (!line.startsWith(QLatin1String("*** in database")))
            return line.trimmed();
    return {};
}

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
        // The program's first use of SQLite comes here, before the driver's.
        configureSqliteOnce();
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
    bool schema(SqliteSchema &out, QString &error)
    {
        if (m_rc != SQLITE_OK) {
            error = message();
            return false;
        }
        return SqliteSchema::read(m_db, out, error);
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

std::optional<SqliteFile::CopyFault> SqliteFile::copyFault(const SqliteSchema &ours) const
{
    QFileInfo info(m_path);
    if (!info.isFile() || !info.isReadable())
        return CopyFault{QStringLiteral("не найдена или не читается"), {}};
    const bool pending =
        QFile::exists(m_path + QStringLiteral("-wal")) || QFile::exists(m_path + QStringLiteral("-journal"));
    ReadOnlyDb db(m_path, !pending);
    QString verdict;
    if (!db.integrity(verdict)) {
        if (db.rc() == SQLITE_NOTADB)
            return CopyFault{QStringLiteral("не является базой данных"), firstLine(db.message())};
        if (db.rc() == SQLITE_CORRUPT)
            return CopyFault{QStringLiteral("повреждена"), firstLine(db.message())};
        return CopyFault{QStringLiteral("не читается"), firstLine(db.message())};
    }
    if (verdict != QLatin1String("ok"))
        return CopyFault{QStringLiteral("повреждена: проверка целостности нашла ошибки"), firstLine(verdict)};
    SqliteSchema schema;
    QString error;
    if (!db.schema(schema, error))
        return CopyFault{QStringLiteral("не читается"), firstLine(error)};
    const QStringList differences = schema.differencesFrom(ours);
    if (differences.isEmpty())
        return std::nullopt;
    // The first few say enough of what it is.
    constexpr int Named = 4;
    QString reason = QStringLiteral("не совпадает с базой toxbase: ") +
                     differences.mid(0, Named).join(QStringLiteral("; "));
    if (differences.size() > Named)
        reason += QStringLiteral("; и ещё отличий: %1").arg(differences.size() - Named);
    return CopyFault{reason, {}};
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
