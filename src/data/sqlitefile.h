#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <sys/types.h>

class SqliteSchema;

// The database file behind an SQLite data source, seen from outside the
// driver: looked at before the driver opens it (the driver creates a missing
// file and sets the journal mode of whatever file it is given), and watched
// while the program works on it.
class SqliteFile
{
  public:
    SqliteFile() = default;
    // `database` as the data source gives it: a path or a file: URI.
    explicit SqliteFile(const QString &database);

    bool isEmpty() const { return m_path.isEmpty(); }
    const QString &path() const { return m_path; }

    // Reads the file and changes nothing. Throws DatabaseError (Unusable),
    // naming the file, when it is missing, is no SQLite database, is damaged
    // or holds none of `tables`; `dataSource` is where the file is set.
    void check(const QStringList &tables, const QString &dataSource) const;

    // Why a file cannot be put in the database's place: `reason` a Russian
    // clause about the file ("повреждена: …"), `detail` the first line of
    // SQLite's own text or empty.
    struct CopyFault {
        QString reason, detail;
    };
    // Reads the file as a copy of the database to be put in its place and
    // changes nothing: SQLite's integrity check must find nothing and its
    // schema must be `ours`. Nothing when it is such a copy.
    std::optional<CopyFault> copyFault(const SqliteSchema &ours) const;

    // Remembers which file the path names now.
    void remember();
    // False once the path names no file or another one than remembered: the
    // file was deleted or replaced while the program worked on it.
    bool isStillTheSame() const;

  private:
    QString m_path;
    bool m_remembered = false;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};
