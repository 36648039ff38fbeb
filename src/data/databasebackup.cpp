#include "databasebackup.h"

#include "datamodule2.h"
#include "dbsetup.h"
#include "errors.h"
#include "odbcentry.h"
#include "sqlitefile.h"
#include "sqliteschema.h"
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
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
QString systemError(int error = errno)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// What went wrong with a file: a Russian clause naming it, and the system's
// or SQLite's own text.
struct FileFailure {
    QString clause, detail;
};

// "Lead: clause", and the detail on a line of its own after the sentence.
QString sentence(const QString &lead, const QString &clause, const QString &detail)
{
    QString out = lead + QStringLiteral(": ") + clause;
    if (!detail.isEmpty())
        out += QStringLiteral(".\n") + detail;
    return out;
}

QString firstLine(const QString &text)
{
    return text.section(u'\n', 0, 0).trimmed();
}

// An empty file of a name of its own in the folder of `path`, for what is to
// take that name by a rename (one filesystem, so the rename is atomic). It
// is removed when it goes unless it was renamed. Failures are thrown as
// FileFailure, naming `path`, the file it is to become.
class SiblingFile
{
  public:
    // `failure` says what could not be written, should the disk refuse it.
    SiblingFile(const QString &path, const QString &failure)
        : m_failure(failure), m_file(QFileInfo(path).absolutePath() + QStringLiteral("/.") +
                                     QFileInfo(path).fileName() + QStringLiteral(".XXXXXX"))
    {
        m_file.setAutoRemove(false);
        if (!m_file.open())
            throw FileFailure{
                QStringLiteral("не удаётся создать файл в папке «%1», проверьте права на папку и "
                               "место на диске")
                    .arg(QFileInfo(path).absolutePath()),
                m_file.errorString()};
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
            throw FileFailure{QStringLiteral("не удаётся прочитать файл «%1»").arg(from), in.errorString()};
        // Written by hand: a short write is reported with the system's reason.
        const int out = ::open(QFile::encodeName(m_name).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (out < 0)
            writeFailed();
        QByteArray block;
        while (!(block = in.read(1 << 20)).isEmpty()) {
            const char *p = block.constData();
            qsizetype left = block.size();
            while (left > 0) {
                const ssize_t n = ::write(out, p, size_t(left));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0) {
                    const int error = n < 0 ? errno : ENOSPC;
                    ::close(out);
                    writeFailed(error);
                }
                p += n;
                left -= n;
            }
        }
        if (in.error() != QFileDevice::NoError) {
            ::close(out);
            throw FileFailure{QStringLiteral("не удаётся прочитать файл «%1»").arg(from), in.errorString()};
        }
        if (::fsync(out) != 0) {
            const int error = errno;
            ::close(out);
            writeFailed(error);
        }
        if (::close(out) != 0)
            writeFailed();
    }

    // The same access as `like` gives: a copy of the data is read by whoever reads the data.
    void permissionsAs(const QString &like)
    {
        if (QFile::exists(like))
            QFile::setPermissions(m_name, QFile::permissions(like));
    }

    void sync()
    {
        const int fd = ::open(QFile::encodeName(m_name).constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            writeFailed();
        if (::fsync(fd) != 0) {
            const int error = errno;
            ::close(fd);
            writeFailed(error);
        }
        ::close(fd);
    }

    // Takes the name `to` in one step, replacing a file of that name.
    void renameTo(const QString &to)
    {
        if (::rename(QFile::encodeName(m_name).constData(), QFile::encodeName(to).constData()) != 0)
            throw FileFailure{
                QStringLiteral("не удаётся переименовать временный файл «%1» в «%2»").arg(m_name, to),
                systemError()};
        m_renamed = true;
    }

  private:
    [[noreturn]] void writeFailed(int error = errno)
    {
        throw FileFailure{QStringLiteral("%1 (временный файл «%2»), проверьте место на диске и сам диск")
                              .arg(m_failure, QFileInfo(m_name).fileName()),
                          systemError(error)};
    }

    QString m_failure;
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

// `path` with its symbolic links followed, also where the last one leads
// to no file yet: the folder made canonical, the name kept. Empty when the
// links go round in a circle.
QString followLinks(const QString &path)
{
    QString p = QFileInfo(path).absoluteFilePath();
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(p);
        if (!info.isSymLink()) {
            const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
            return folder.isEmpty() ? p : folder + u'/' + info.fileName();
        }
        p = info.symLinkTarget();
    }
    return {};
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
    if (entry.isSqlite()) {
        m_file = QFileInfo(SqliteFile(entry.database).path()).absoluteFilePath();
        m_real = followLinks(m_file);
        if (m_real.isEmpty())
            m_real = m_file;
    }
}

QStringList DatabaseBackup::ownFiles() const
{
    if (!isSqlite())
        return {};
    QStringList files;
    for (const QString &side :
         {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        files << m_real + side;
    return files;
}

bool DatabaseBackup::isOwnFile(const QString &path) const
{
    const QString real = followLinks(path);
    for (const QString &own : ownFiles())
        if (real == own || sameFile(path, own))
            return true;
    return false;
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
    const QString chosen = QFileInfo(target).absoluteFilePath();
    const QString lead = QStringLiteral("Резервная копия не записана в файл «%1»").arg(chosen);
    const QString path = followLinks(chosen);
    if (path.isEmpty())
        throw TbError(
            sentence(lead, QStringLiteral("символические ссылки ведут по кругу, выберите другое имя"), {}));
    if (isOwnFile(chosen))
        throw TbError(
            QStringLiteral("Копия не может быть записана в файл «%1»: это файл самой базы данных «%2», "
                           "выберите другое имя")
                .arg(path, m_file));
    const QFileInfo info(path);
    if (info.isDir())
        throw TbError(
            QStringLiteral(
                "Копия не может быть записана в «%1»: это папка, а не файл; выберите имя файла копии")
                .arg(path));
    if (info.exists() && !info.isFile())
        throw TbError(QStringLiteral(
                          "Копия не может быть записана в «%1»: это не обычный файл, а устройство или канал; "
                          "выберите имя файла копии")
                          .arg(path));

    Connection *c = m_dm->ADOConnection1;
    c->ensureOpen();
    const WaitCursor wait;
    try {
        SiblingFile copy(path, QStringLiteral("не удаётся записать файл «%1»").arg(path));
        // SQLite writes into an empty file as into a missing one.
        const QString sql = QStringLiteral("VACUUM INTO ") + sqlText(copy.name());
        QSqlQuery q(c->database());
        if (!q.exec(sql)) {
            const QString text = databaseMessage(q.lastError());
            // The database's own troubles are told as for any statement; the
            // rest is the copy's file that could not be written.
            const DbFailure kind = c->dialect().classify(text);
            if (kind == DbFailure::Locked || kind == DbFailure::Unusable)
                throw c->failure(text, sql);
            throw FileFailure{
                QStringLiteral("не удаётся записать временный файл «%1» в папке «%2», проверьте "
                               "место на диске и права на папку")
                    .arg(QFileInfo(copy.name()).fileName(), QFileInfo(path).absolutePath()),
                firstLine(text)};
        }
        copy.sync();
        copy.permissionsAs(QFile::exists(path) ? path : m_file);
        copy.renameTo(path);
    } catch (const FileFailure &f) {
        throw TbError(sentence(lead, f.clause, f.detail));
    }
    return QFileInfo(path).size();
}

void DatabaseBackup::checkCopy(const QString &source)
{
    const QString from = QFileInfo(source).absoluteFilePath();
    if (const auto fault = SqliteFile(from).copyFault(SqliteSchema::ours()))
        throw DatabaseError(sentence(QStringLiteral("Из файла «%1» базу не восстановить").arg(from),
                                     QStringLiteral("копия %1").arg(fault->reason), fault->detail),
                            {}, DbFailure::Unusable);
}

QString DatabaseBackup::refusal(const QString &clause, const QString &detail) const
{
    return sentence(
        QStringLiteral("Восстановление не выполнено, файл базы данных «%1» не изменён").arg(m_file), clause,
        detail);
}

void DatabaseBackup::checkRestorable(const QString &source) const
{
    const QString from = QFileInfo(source).absoluteFilePath();
    if (isOwnFile(from))
        throw DatabaseError(
            refusal(QStringLiteral("«%1» — это файл самой базы данных, а не копия").arg(from)), {},
            DbFailure::Unusable);
    if (const auto fault = SqliteFile(from).copyFault(SqliteSchema::ours()))
        throw DatabaseError(refusal(QStringLiteral("копия «%1» %2").arg(from, fault->reason), fault->detail),
                            {}, DbFailure::Unusable);
}

void DatabaseBackup::restore(const QString &source)
{
    if (!isSqlite())
        throw TbError(QStringLiteral(
            "База данных находится на сервере: из копии её восстанавливает его администратор"));
    const QString from = QFileInfo(source).absoluteFilePath();
    if (isOwnFile(from))
        throw DatabaseError(
            refusal(QStringLiteral("«%1» — это файл самой базы данных, а не копия").arg(from)), {},
            DbFailure::Unusable);
    // The copy is checked once it lies beside the file, below.
    std::optional<SiblingFile> incoming;
    try {
        const WaitCursor wait;
        incoming.emplace(m_real,
                         QStringLiteral("не удаётся записать копию «%1» в папку «%2» файла базы данных")
                             .arg(from, QFileInfo(m_real).absolutePath()));
        incoming->copyFrom(from);
        incoming->permissionsAs(m_real);
    } catch (const FileFailure &f) {
        throw TbError(refusal(f.clause, f.detail));
    }
    // The bytes that go in, checked once more: the copy may have changed
    // since it was chosen.
    if (const auto fault = SqliteFile(incoming->name()).copyFault(SqliteSchema::ours()))
        throw DatabaseError(refusal(QStringLiteral("копия «%1» %2").arg(from, fault->reason), fault->detail),
                            {}, DbFailure::Unusable);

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
            if (QFile::exists(m_real + side))
                throw FileFailure{
                    QStringLiteral("файл базы данных открыт другой программой или её работа с ним "
                                   "прервана (рядом лежит «%1»), закройте программы, работающие с "
                                   "базой, и повторите")
                        .arg(QFileInfo(m_real + side).fileName()),
                    {}};
        if (QFile::exists(m_real)) {
            SiblingFile before(beforeRestoreName(m_file),
                               QStringLiteral("не удаётся сохранить нынешний файл базы данных как «%1»")
                                   .arg(beforeRestoreName(m_file)));
            before.copyFrom(m_real);
            before.permissionsAs(m_real);
            before.renameTo(beforeRestoreName(m_file));
        }
        incoming->renameTo(m_real);
    } catch (const FileFailure &f) {
        m_dm->open();
        throw TbError(refusal(f.clause, f.detail));
    }
    m_dm->open();
}
