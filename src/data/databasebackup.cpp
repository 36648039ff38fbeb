#include "databasebackup.h"

#include "datamodule2.h"
#include "dbsetup.h"
#include "errors.h"
#include "odbcentry.h"
#include "sqlitefile.h"
#include "waitcursor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// An empty file of a name of its own in the folder of `path`, for what is to
// take that name by a rename (one filesystem, so the rename is atomic). It
// is removed when it goes unless it was renamed.
class SiblingFile
{
  public:
    explicit SiblingFile(const QString &path)
        : m_file(QFileInfo(path).absolutePath() + QStringLiteral("/.") + QFileInfo(path).fileName() +
                 QStringLiteral(".XXXXXX"))
    {
        m_file.setAutoRemove(false);
        if (!m_file.open())
            throw TbError(QStringLiteral("Не удаётся создать файл в папке «%1» (%2): проверьте права на "
                                         "папку и место на диске")
                              .arg(QFileInfo(path).absolutePath(), m_file.errorString()));
        m_name = m_file.fileName();
        m_file.close();
    }
    ~SiblingFile()
    {
        if (!m_renamed)
            QFile::remove(m_name);
    }
    SiblingFile(const SiblingFile &) = delete;
    SiblingFile &operator=(const SiblingFile &) = delete;

    const QString &name() const { return m_name; }

    // Fills it with the bytes of `from`, on the disk before it returns.
    void copyFrom(const QString &from)
    {
        QFile in(from);
        if (!in.open(QIODevice::ReadOnly))
            throw TbError(QStringLiteral("Не удаётся прочитать файл «%1» (%2)").arg(from, in.errorString()));
        QFile out(m_name);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw TbError(
                QStringLiteral("Не удаётся записать файл «%1» (%2)").arg(m_name, out.errorString()));
        QByteArray block;
        while (!(block = in.read(1 << 20)).isEmpty())
            if (out.write(block) != block.size())
                throw TbError(QStringLiteral("Не удаётся записать файл «%1» (%2): проверьте место на диске")
                                  .arg(m_name, out.errorString()));
        if (in.error() != QFileDevice::NoError)
            throw TbError(QStringLiteral("Не удаётся прочитать файл «%1» (%2)").arg(from, in.errorString()));
        sync(out);
    }

    // The same access as `like` gives: a copy of the data is read by whoever reads the data.
    void permissionsAs(const QString &like)
    {
        if (QFile::exists(like))
            QFile::setPermissions(m_name, QFile::permissions(like));
    }

    void sync()
    {
        QFile f(m_name);
        if (!f.open(QIODevice::ReadWrite))
            throw TbError(QStringLiteral("Не удаётся записать файл «%1» (%2)").arg(m_name, f.errorString()));
        sync(f);
    }

    // Takes the name `to` in one step, replacing a file of that name.
    void renameTo(const QString &to)
    {
        if (::rename(QFile::encodeName(m_name).constData(), QFile::encodeName(to).constData()) != 0)
            throw TbError(
                QStringLiteral("Не удаётся переименовать «%1» в «%2» (%3)").arg(m_name, to, systemError()));
        m_renamed = true;
    }

  private:
    void sync(QFile &f)
    {
        if (!f.flush() || ::fsync(f.handle()) != 0)
            throw TbError(QStringLiteral("Не удаётся записать файл «%1» (%2): проверьте диск и место на нём")
                              .arg(m_name, systemError()));
    }

    QTemporaryFile m_file;
    QString m_name;
    bool m_renamed = false;
};

bool sameFile(const QString &a, const QString &b)
{
    struct stat sa, sb;
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// An SQL string literal: quotes doubled. A NUL would end the text early
// in the driver, and the statement would name another file.
QString sqlText(const QString &s)
{
    QString quoted = s;
    quoted.replace(u'\'', QLatin1String("''"));
    return u'\'' + quoted + u'\'';
}
} // namespace

QString fileSizeText(qint64 bytes)
{
    const QLocale l;
    if (bytes < 1024)
        return QStringLiteral("%1 байт").arg(bytes);
    static const char *const units[] = {"КБ", "МБ", "ГБ", "ТБ"};
    double v = double(bytes) / 1024;
    int unit = 0;
    while (v >= 1024 && unit < 3) {
        v /= 1024;
        ++unit;
    }
    return l.toString(v, 'f', 1) + u' ' + QString::fromUtf8(units[unit]);
}

DatabaseBackup::DatabaseBackup(TDataModule2 *dm) : m_dm(dm)
{
    const OdbcEntry entry = OdbcEntry::read(dm->ADOConnection1->dataSourceName());
    if (entry.isSqlite())
        m_file = QFileInfo(SqliteFile(entry.database).path()).absoluteFilePath();
}

QString DatabaseBackup::beforeRestoreName(const QString &file)
{
    return file + QStringLiteral(".before-restore");
}

qint64 DatabaseBackup::write(const QString &target)
{
    if (!isSqlite())
        throw TbError(
            QStringLiteral("База данных находится на сервере: резервные копии делает его администратор"));
    if (target.contains(QChar(0)))
        throw TbError(QStringLiteral("Имя файла копии содержит символ с кодом 0: выберите другое имя"));
    const QString path = QFileInfo(target).absoluteFilePath();
    for (const QString &own : {m_file, m_file + QStringLiteral("-wal"), m_file + QStringLiteral("-journal")})
        if (path == own || sameFile(path, own))
            throw TbError(QStringLiteral("Копия не может быть записана в файл «%1»: это файл самой базы "
                                         "данных; выберите другое имя")
                              .arg(path));
    if (QFileInfo(path).isDir())
        throw TbError(QStringLiteral("«%1» — папка, а не файл: выберите имя файла копии").arg(path));

    Connection *c = m_dm->ADOConnection1;
    c->ensureOpen();
    const WaitCursor wait;
    SiblingFile copy(path);
    // SQLite writes into an empty file as into a missing one.
    const QString sql = QStringLiteral("VACUUM INTO ") + sqlText(copy.name());
    {
        QSqlQuery q(c->database());
        if (!q.exec(sql))
            throw c->failure(databaseMessage(q.lastError()), sql);
    }
    copy.sync();
    copy.permissionsAs(QFile::exists(path) ? path : m_file);
    copy.renameTo(path);
    return QFileInfo(path).size();
}

void DatabaseBackup::checkCopy(const QString &source)
{
    SqliteFile(source).checkCopy(dbsetup::tableNames());
}

void DatabaseBackup::restore(const QString &source)
{
    if (!isSqlite())
        throw TbError(QStringLiteral(
            "База данных находится на сервере: из копии её восстанавливает его администратор"));
    const QString from = QFileInfo(source).absoluteFilePath();
    const QString refused =
        QStringLiteral("Восстановление не выполнено, файл базы данных «%1» не изменён.\n").arg(m_file);
    try {
        checkCopy(from);
    } catch (const TbError &e) {
        throw DatabaseError(refused + e.message(), {}, DbFailure::Unusable);
    }

    // Nothing may keep the file open while it is replaced; what was not
    // posted goes, as when the program closes.
    for (Dataset *ds : m_dm->datasets())
        ds->close();
    m_dm->ADOConnection1->close();
    try {
        const WaitCursor wait;
        // A log or journal beside the file belongs to it (another program
        // has it open, or one stopped short): it would be read into the copy.
        for (const QString &side : {QStringLiteral("-wal"), QStringLiteral("-journal")})
            if (QFile::exists(m_file + side))
                throw TbError(QStringLiteral("Файл базы данных открыт другой программой или её работа с ним "
                                             "прервана (рядом лежит «%1»): закройте программы, работающие с "
                                             "базой, и повторите")
                                  .arg(QFileInfo(m_file + side).fileName()));
        SiblingFile incoming(m_file);
        incoming.copyFrom(from);
        incoming.permissionsAs(m_file);
        if (QFile::exists(m_file)) {
            SiblingFile before(m_file);
            before.copyFrom(m_file);
            before.permissionsAs(m_file);
            before.renameTo(beforeRestoreName(m_file));
        }
        incoming.renameTo(m_file);
    } catch (const TbError &e) {
        m_dm->open();
        throw TbError(refused + e.message());
    }
    m_dm->open();
}
