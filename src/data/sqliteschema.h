#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct sqlite3;

// The schema of an SQLite database as SQLite itself reads it: tables and
// their columns, indexes, and the code a file can carry (triggers, views).
// A copy to be restored is compared with the schema the program builds.
class SqliteSchema
{
  public:
    struct Column {
        QString name;
        QString type;     // as declared
        QString affinity; // what SQLite makes of the declared type
        QString collation;
        QString defaultValue;
        bool notNull = false;
        bool autoincrement = false;
        int primaryKey = 0; // 1-based position in the primary key, 0 when not in it
        int hidden = 0;     // generated or a virtual table's hidden column
    };
    struct Index {
        QString name, table;
        QString origin; // "c" made by CREATE INDEX, "u" or "pk" by a constraint
        bool unique = false;
        bool partial = false;
        bool expressions = false; // a key of an expression, not a column
        QStringList columns;
    };
    struct Table {
        QString name;
        QString kind; // "table", "virtual", "shadow"
        bool withoutRowid = false;
        bool strict = false;
        QList<Column> columns;
        QStringList foreignKeys;
        QList<Index> constraintIndexes;
        // CHECK and ON CONFLICT clauses: no pragma reports them.
        int checks = 0, conflictClauses = 0;
    };
    // A trigger or a view.
    struct Code {
        QString type, name, table, sql;
    };

    QList<Table> tables;
    QList<Index> indexes; // made by CREATE INDEX
    QList<Code> code;

    // Reads the schema of an open database; false with `error` (SQLite's
    // message) when it cannot be read to its end.
    static bool read(sqlite3 *db, SqliteSchema &out, QString &error);

    // The schema of db/schema.sql, built once in memory.
    static const SqliteSchema &ours();

    // What a copy of the database with this schema has otherwise than
    // `ours`, each as a Russian clause naming the table, column, index,
    // trigger or view; empty when it is ours. An index of ours that is
    // missing, or that an older version made over other columns, is no
    // difference: the program works without it.
    QStringList differencesFrom(const SqliteSchema &ours) const;

    // An SQL name as SQLite matches it: ASCII letters without case, others as they are.
    static QString nameKey(const QString &name);
};
