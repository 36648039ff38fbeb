#pragma once

#include <QString>
#include <QStringList>

class TDataModule2;

// Copies of the SQLite file behind the data module's connection: written
// while the program works on it, and put back in its place. A server's
// database is its administrator's to copy; nothing here touches it.
class DatabaseBackup
{
  public:
    explicit DatabaseBackup(TDataModule2 *dm);

    // The file the data source names; empty when it names a server.
    QString databaseFile() const { return m_file; }
    bool isSqlite() const { return !m_file.isEmpty(); }

    // The files SQLite keeps for the database: the file (its links
    // followed), its write-ahead log, shared memory and journal.
    QStringList ownFiles() const;
    // Whether `path`, its links followed, is one of ownFiles().
    bool isOwnFile(const QString &path) const;

    // Writes a consistent copy of the database to `target` through the
    // program's own connection (VACUUM INTO), first under a temporary name
    // beside it: a file already there is replaced only by a finished copy.
    // A symbolic link is written through: the file it leads to is replaced.
    // Returns the copy's size in bytes. Throws TbError or DatabaseError.
    qint64 write(const QString &target);

    // Throws DatabaseError when `source` is no sound copy of a toxbase
    // database: SQLite finds it damaged, or its tables, columns, indexes,
    // triggers or views are not those the program builds (db/schema.sql).
    static void checkCopy(const QString &source);
    // checkCopy(), and `source` must not be a file of this database; the
    // message says that restore() would leave the database as it is.
    void checkRestorable(const QString &source) const;

    // Puts the copy `source` in the database file's place: the datasets and
    // the connection close, the file is kept as beforeRestoreName(), the
    // copy goes in (a temporary name, then one rename) and everything opens
    // again as at start. The copy is checked as checkRestorable() does
    // once it lies beside the file, before the datasets close: what goes in
    // is what was checked. Any failure leaves the file as it was, opens
    // again and throws.
    void restore(const QString &source);

    // Where restore() keeps the file it replaces.
    static QString beforeRestoreName(const QString &file);

  private:
    QString refusal(const QString &clause, const QString &detail = {}) const;

    TDataModule2 *m_dm;
    QString m_file;
    QString m_real; // m_file with its links followed: where SQLite keeps the database
};

// A size in bytes as a desk reads it, e.g. "1,5 МБ".
QString fileSizeText(qint64 bytes);
