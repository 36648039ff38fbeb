#pragma once

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

// The journal of changes as the database's triggers write it (db/schema.sql):
// one entry per field a statement inserted, changed or deleted.
namespace journal
{

struct Entry {
    qint64 id = 0;
    QString table;
    qint64 key = 0;
    QString field;
    QVariant oldValue, newValue; // null: no value (an insert's old, a delete's new)
    QString user;
    QString time; // yyyy-MM-dd HH:mm:ss
};

// What to list; empty or invalid parts do not narrow.
struct Filter {
    QString table;
    QVariant key; // one row of the table
    QString user;
    QDate from, to; // days, both included
};

// The entries that pass, newest first, at most `limit`; throws TbError with
// the database's message.
QList<Entry> read(QSqlDatabase db, const Filter &filter, int limit);

// The statement read() runs, with its values to bind.
struct Statement {
    QString sql;
    QVariantList binds;
};
Statement statement(const Filter &filter, int limit);

// The users the journal names, sorted.
QStringList users(QSqlDatabase db);

// The journal as CSV (';', the titles first), as the window saves it.
QString csv(const QList<Entry> &entries);

} // namespace journal
