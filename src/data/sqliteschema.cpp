/*
 * Turns the schema of an open SQLite database into plain lists and words the departures of one
 * such schema from another as Russian clauses. read() lists the tables first, then asks for
 * columns, foreign keys, indexes and clause counts table by table, and last for triggers and
 * views, with eachRow() running each query. ours() executes the bundled script in an in-memory
 * database and puts it through the same read(), so both sides of a comparison have the same form.
 * differencesFrom() first settles whether the change journal is to be expected, then matches
 * objects through nameKey() and hands tables present on both sides to compareTable().
 */
#include "sqliteschema.h"

#include "errors.h"

#include <QFile>
#include <QSet>
#include <functional>
#include <sqlite3.h>

namespace
{
QString text(sqlite3_stmt *st, int column)
{
    // The pointer belongs to the statement and lasts only until its next step, so the text is
    // copied into a QString at once. NULL gives a null QString, which compares equal to an empty
    // one: a column without a default and one with empty default text look alike later.
    const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(st, column));
    return t ? QString::fromUtf8(t) : QString();
}

// Runs `sql` with `arg` bound to its one parameter (if it has one) and hands
// each row to `row`; false with `error` when it does not run to its end.
bool eachRow(sqlite3 *db, const char *sql, const QString &arg, const std::function<void(sqlite3_stmt *)> &row,
             QString &error)
{
    // Stays null when preparing fails; sqlite3_finalize() accepts null, so every path can end in
    // the same call.
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc == SQLITE_OK && sqlite3_bind_parameter_count(st) > 0) {
        const QByteArray a = arg.toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy: the byte array dies at the end of this
        // block, before the first step reads the parameter.
        rc = sqlite3_bind_text(st, 1, a.constData(), int(a.size()), SQLITE_TRANSIENT);
    }
    // SQLITE_OK lets the first step run and SQLITE_ROW each further one. A failed prepare or bind
    // skips the loop, and an error or SQLITE_DONE ends it. Rows handed over before an error are
    // not taken back, so the caller may hold part of the result when this returns false.
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW)
            row(st);
    }
    sqlite3_finalize(st);
    if (rc == SQLITE_DONE)
        return true;
    error = QString::fromUtf8(sqlite3_errmsg(db));
    return false;
}

// SQLite's rules for the affinity of a declared type.
QString affinityOf(const QString &declared)
{
    // The order of the tests decides when several match: "FLOATING POINT" contains INT and becomes
    // INTEGER before FLOA is looked for. VARCHAR(40) becomes TEXT, an empty type BLOB, and
    // DATETIME, which matches nothing, NUMERIC.
    const QString t = declared.toUpper();
    if (t.contains(QLatin1String("INT")))
        return QStringLiteral("INTEGER");
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) ||
        t.contains(QLatin1String("TEXT")))
        return QStringLiteral("TEXT");
    if (t.isEmpty() || t.contains(QLatin1String("BLOB")))
        return QStringLiteral("BLOB");
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) ||
        t.contains(QLatin1String("DOUB")))
        return QStringLiteral("REAL");
    return QStringLiteral("NUMERIC");
}

// How often the bare words CHECK and CONFLICT stand in a statement, outside
// quotes and comments.
void countClauses(const QString &sql, int &checks, int &conflicts)
{
    checks = conflicts = 0;
    const qsizetype n = sql.size();
    // Digits, underscore, dollar and everything beyond ASCII belong to a word, so CHECKED or
    // CHECK_1 is one longer word and is not counted.
    const auto wordChar = [](QChar c) {
        return c.isLetterOrNumber() || c == u'_' || c == u'$' || c.unicode() > 127;
    };
    // Each branch moves i forward, and an unclosed quote or comment moves it to n, so the scan
    // ends on any text. For: a INT CHECK (a > 0), "check" TEXT -- CHECK, the result is one check,
    // as the quoted name and the comment are jumped over.
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql.at(i);
        if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            // A doubled quote needs no case of its own: 'it''s' is passed as two strings side by
            // side, 'it' and 's', with no bare word between them. A bracket closes with its own
            // partner.
            const QChar close = c == u'[' ? u']' : c;
            const qsizetype end = sql.indexOf(close, i + 1);
            i = end < 0 ? n : end + 1;
        } else if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
            const qsizetype end = sql.indexOf(u'\n', i);
            i = end < 0 ? n : end + 1;
        } else if (c == u'/' && i + 1 < n && sql.at(i + 1) == u'*') {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (wordChar(c)) {
            qsizetype j = i;
            while (j < n && wordChar(sql.at(j)))
                ++j;
            const QString word = sql.mid(i, j - i).toUpper();
            if (word == QLatin1String("CHECK"))
                ++checks;
            else if (word == QLatin1String("CONFLICT"))
                ++conflicts;
            i = j;
        } else {
            ++i;
        }
    }
}

bool readIndex(sqlite3 *db, SqliteSchema::Index &index, QString &error)
{
    // The key = 1 filter drops the extra columns SQLite stores with an index to find the row,
    // leaving the indexed ones in index order.
    return eachRow(
        db, "SELECT cid, name FROM pragma_index_xinfo(?1) WHERE key = 1 ORDER BY seqno", index.name,
        [&](sqlite3_stmt *st) {
            // A negative cid means the key is no ordinary table column. For an expression the name
            // is NULL, so an empty string takes its place in the list and the positions of the
            // other keys stay right.
            if (sqlite3_column_int(st, 0) < 0)
                index.expressions = true;
            index.columns << text(st, 1);
        },
        error);
}

// SQLite's own tables, which every database of ours may have.
bool isInternal(const QString &table)
{
    // The statistics tables are recognised by length: "sqlite_stat" has 11 characters, so
    // sqlite_stat1 has 12 with its digit at index 11. Names such as sqlite_stat or sqlite_stat10
    // do not fit and are treated as ordinary tables.
    const QString key = SqliteSchema::nameKey(table);
    return key == QLatin1String("sqlite_sequence") || key == QLatin1String("sqlite_schema") ||
           key == QLatin1String("sqlite_master") || key == QLatin1String("sqlite_temp_master") ||
           key == QLatin1String("sqlite_temp_schema") ||
           (key.startsWith(QLatin1String("sqlite_stat")) && key.size() == 12 && key.at(11).isDigit());
}

QString quoted(const QString &name)
{
    return u'«' + name + u'»';
}

QString quotedList(const QStringList &names)
{
    QStringList out;
    for (const QString &n : names)
        out << quoted(n);
    return out.join(QStringLiteral(", "));
}

QString squeezed(const QString &sql)
{
    // Trims the ends and reduces runs of white space to one space, so line breaks and indentation
    // make no difference. Letter case, comments and a space present on one side only still do.
    return sql.simplified();
}

template <typename T> const T *findByName(const QList<T> &list, const QString &name)
{
    // Works for any item with a name member. The result points into the list and is valid only
    // while that list lives and is not changed; null means no such name.
    const QString key = SqliteSchema::nameKey(name);
    for (const T &item : list)
        if (SqliteSchema::nameKey(item.name) == key)
            return &item;
    return nullptr;
}

QString columnDeclaration(const SqliteSchema::Column &c)
{
    // Builds text for the message only; the comparison is made on the fields themselves. BINARY is
    // SQLite's default collation and is left out, as is an empty one, which read() leaves when the
    // column's metadata could not be had.
    QString out = c.type.isEmpty() ? QStringLiteral("без типа") : c.type;
    if (c.primaryKey)
        out += QStringLiteral(" PRIMARY KEY");
    if (c.autoincrement)
        out += QStringLiteral(" AUTOINCREMENT");
    if (c.notNull)
        out += QStringLiteral(" NOT NULL");
    if (!c.defaultValue.isEmpty())
        out += QStringLiteral(" DEFAULT ") + c.defaultValue;
    if (c.collation.compare(QLatin1String("BINARY"), Qt::CaseInsensitive) != 0 && !c.collation.isEmpty())
        out += QStringLiteral(" COLLATE ") + c.collation;
    if (c.hidden)
        out += QStringLiteral(" GENERATED");
    return out;
}

QStringList constraintKeys(const QList<SqliteSchema::Index> &indexes)
{
    // Index names are left out because SQLite numbers the indexes of constraints itself. UNIQUE
    // (a, B) gives "u:a,b". Sorting makes the order of the constraints irrelevant, while the order
    // of columns within one still counts.
    QStringList out;
    for (const SqliteSchema::Index &i : indexes)
        out << i.origin + u':' + SqliteSchema::nameKey(i.columns.join(u','));
    out.sort();
    return out;
}

void compareTable(const QString &name, const SqliteSchema::Table &copy, const SqliteSchema::Table &ours,
                  QStringList &out)
{
    if (copy.kind != ours.kind || copy.withoutRowid != ours.withoutRowid || copy.strict != ours.strict)
        out << QStringLiteral("таблица %1 устроена иначе, чем в базе toxbase").arg(quoted(name));
    // Both order lists take only columns that exist on both sides, as lower-cased keys, so a name
    // differing in ASCII case alone is neither missing nor out of place.
    QStringList missing, extra, ourOrder, copyOrder;
    for (const SqliteSchema::Column &c : ours.columns) {
        if (!findByName(copy.columns, c.name))
            missing << c.name;
        else
            ourOrder << SqliteSchema::nameKey(c.name);
    }
    for (const SqliteSchema::Column &c : copy.columns) {
        if (!findByName(ours.columns, c.name))
            extra << c.name;
        else
            copyOrder << SqliteSchema::nameKey(c.name);
    }
    if (!missing.isEmpty())
        out << QStringLiteral("в таблице %1 нет %2 %3")
                   .arg(quoted(name),
                        missing.size() == 1 ? QStringLiteral("столбца") : QStringLiteral("столбцов"),
                        quotedList(missing));
    if (!extra.isEmpty())
        out << QStringLiteral("в таблице %1 %2 %3")
                   .arg(quoted(name),
                        extra.size() == 1 ? QStringLiteral("лишний столбец")
                                          : QStringLiteral("лишние столбцы"),
                        quotedList(extra));
    // Order is judged only when both sides have the same columns: ours a, b, c against a, c, b in
    // the copy gives this one clause.
    if (missing.isEmpty() && extra.isEmpty() && ourOrder != copyOrder)
        out << QStringLiteral("столбцы таблицы %1 идут в другом порядке").arg(quoted(name));
    // Here mine is the copy's column and c is ours; a column the copy lacks was reported above.
    // Defaults are compared as SQL text, so 0 and 0.0 count as different.
    for (const SqliteSchema::Column &c : ours.columns) {
        const SqliteSchema::Column *mine = findByName(copy.columns, c.name);
        if (!mine)
            continue;
        // Older versions declared short texts TEXT: the same to SQLite.
        const bool same = mine->affinity == c.affinity && mine->notNull == c.notNull &&
                          mine->primaryKey == c.primaryKey && mine->autoincrement == c.autoincrement &&
                          mine->defaultValue == c.defaultValue && mine->hidden == c.hidden &&
                          mine->collation.compare(c.collation, Qt::CaseInsensitive) == 0;
        if (!same)
            out << QStringLiteral("столбец %1 таблицы %2 объявлен как %3, а в базе toxbase как %4")
                       .arg(quoted(c.name), quoted(name), columnDeclaration(*mine), columnDeclaration(c));
    }
    // The lists are compared in the order SQLite numbers the keys, so the same keys in another
    // order are a difference too.
    if (copy.foreignKeys != ours.foreignKeys)
        out << QStringLiteral("ссылки таблицы %1 на другие таблицы иные, чем в базе toxbase")
                   .arg(quoted(name));
    if (constraintKeys(copy.constraintIndexes) != constraintKeys(ours.constraintIndexes))
        out << QStringLiteral("ограничения UNIQUE или PRIMARY KEY таблицы %1 иные, чем в базе toxbase")
                   .arg(quoted(name));
    if (copy.checks != ours.checks || copy.conflictClauses != ours.conflictClauses)
        out << QStringLiteral(
                   "в таблице %1 есть ограничения CHECK или ON CONFLICT, которых нет в базе toxbase")
                   .arg(quoted(name));
}
} // namespace

QString SqliteSchema::nameKey(const QString &name)
{
    // QString::toLower() would fold Cyrillic as well and make «Код» and «код» one name, while
    // SQLite keeps them apart. Only A to Z move, by 32: A is 65 and a is 97.
    QString key = name;
    for (QChar &c : key)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return key;
}

bool SqliteSchema::read(sqlite3 *db, SqliteSchema &out, QString &error)
{
    // Clears what an earlier call left. After a failure out holds whatever was read up to then and
    // is not to be used.
    out = SqliteSchema();
    if (!eachRow(
            db, "SELECT name, type, wr, strict FROM pragma_table_list WHERE schema = 'main'", {},
            [&](sqlite3_stmt *st) {
                Table t;
                t.name = text(st, 0);
                t.kind = text(st, 1);
                t.withoutRowid = sqlite3_column_int(st, 2) != 0;
                t.strict = sqlite3_column_int(st, 3) != 0;
                // Views are told apart with the triggers.
                if (!isInternal(t.name) && t.kind != QLatin1String("view"))
                    out.tables << t;
            },
            error))
        return false;
    // The table list is complete by now and does not grow in this loop, so the reference t stays
    // valid while the callbacks fill it.
    for (Table &t : out.tables) {
        // Converted once and kept outside the callback, which passes its bytes to SQLite for each
        // column.
        const QByteArray table = t.name.toUtf8();
        if (!eachRow(
                db, "SELECT name, type, \"notnull\", dflt_value, pk, hidden FROM pragma_table_xinfo(?1)",
                t.name,
                [&](sqlite3_stmt *st) {
                    Column c;
                    c.name = text(st, 0);
                    c.type = text(st, 1);
                    c.affinity = affinityOf(c.type);
                    c.notNull = sqlite3_column_int(st, 2) != 0;
                    c.defaultValue = text(st, 3);
                    c.primaryKey = sqlite3_column_int(st, 4);
                    c.hidden = sqlite3_column_int(st, 5);
                    const QByteArray column = c.name.toUtf8();
                    const char *collation = nullptr;
                    int autoinc = 0;
                    if (sqlite3_table_column_metadata(db, "main", table.constData(), column.constData(),
                                                      nullptr, &collation, nullptr, nullptr,
                                                      &autoinc) == SQLITE_OK) {
                        c.collation = QString::fromUtf8(collation ? collation : "");
                        c.autoincrement = autoinc != 0;
                    }
                    t.columns << c;
                },
                error))
            return false;
        if (!eachRow(
                db,
                "SELECT \"table\", \"from\", \"to\", on_update, on_delete, \"match\" FROM "
                "pragma_foreign_key_list(?1) ORDER BY id, seq",
                t.name,
                [&](sqlite3_stmt *st) {
                    QStringList parts;
                    // The six values become one string that can be compared whole, such as
                    // "items|item_id|id|no action|no action|none". A reference that names no
                    // parent column has an empty third part and so differs from one that names it.
                    for (int i = 0; i < 6; ++i)
                        parts << nameKey(text(st, i));
                    t.foreignKeys << parts.join(u'|');
                },
                error))
            return false;
        QList<Index> indexes;
        if (!eachRow(
                db, "SELECT name, \"unique\", origin, partial FROM pragma_index_list(?1)", t.name,
                [&](sqlite3_stmt *st) {
                    Index i;
                    i.name = text(st, 0);
                    i.table = t.name;
                    i.unique = sqlite3_column_int(st, 1) != 0;
                    i.origin = text(st, 2);
                    i.partial = sqlite3_column_int(st, 3) != 0;
                    indexes << i;
                },
                error))
            return false;
        for (Index &i : indexes) {
            if (!readIndex(db, i, error))
                return false;
            (i.origin == QLatin1String("c") ? out.indexes : t.constraintIndexes) << i;
        }
        // Stays empty when no statement is found, which gives zero for both counts.
        QString sql;
        if (!eachRow(
                db, "SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = ?1", t.name,
                [&](sqlite3_stmt *st) { sql = text(st, 0); }, error))
            return false;
        countClauses(sql, t.checks, t.conflictClauses);
    }
    return eachRow(
        db,
        "SELECT type, name, tbl_name, sql FROM sqlite_schema WHERE type IN ('trigger', 'view') ORDER BY name",
        {},
        [&](sqlite3_stmt *st) {
            out.code << Code{text(st, 0), text(st, 1), text(st, 2), text(st, 3)};
        },
        error);
}

const SqliteSchema &SqliteSchema::ours()
{
    // Built on the first call, and by one thread even if several arrive together. If the lambda
    // throws, nothing is kept and the next call tries again.
    static const SqliteSchema schema = [] {
        QFile file(QStringLiteral(":/toxbase/schema.sql"));
        if (!file.open(QIODevice::ReadOnly))
            throw TbError(
                QStringLiteral("Схема базы данных не найдена в программе (%1)").arg(file.errorString()));
        const QByteArray sql = file.readAll();
        sqlite3 *db = nullptr;
        SqliteSchema s;
        QString error;
        // The tests stop at the first failure. The array's data ends in a zero byte, as
        // sqlite3_exec() needs, and its message argument is null because the text is taken from
        // the connection below.
        if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
            sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK ||
            !read(db, s, error)) {
            // The message belongs to the connection and must be copied before the close. A
            // connection that failed to open still has to be closed.
            error = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_close(db);
            throw TbError(QStringLiteral("Схема базы данных в программе не читается.\n%1").arg(error));
        }
        // Closing first is fine, since s holds copies of every text and nothing that belongs to
        // the connection.
        sqlite3_close(db);
        return s;
    }();
    return schema;
}

QStringList SqliteSchema::differencesFrom(const SqliteSchema &ours) const
{
    QStringList out;
    QStringList missing, extra;
    // A copy an older version made has no journal of changes, neither its
    // table nor its triggers: the program adds it later. Without the table
    // the triggers could not have been there.
    const QString journal = QStringLiteral("журнал_изменений");
    // Tells whether the journal is expected in the copy. It is when the table is there, or when
    // the copy has a trigger or view of ours that belongs to another table. With neither, the
    // missing table and, further down, the missing triggers go unreported.
    bool journalKept = findByName(tables, journal) != nullptr;
    for (const Code &c : code)
        for (const Code &o : ours.code)
            if (!journalKept && o.type == c.type && nameKey(o.name) == nameKey(c.name) &&
                nameKey(o.table) != nameKey(journal))
                journalKept = true; // its triggers are there: the table is missing
    for (const Table &t : ours.tables)
        if (!findByName(tables, t.name) && (journalKept || nameKey(t.name) != nameKey(journal)))
            missing << t.name;
    // Replaces a long list by one clause when nothing of ours is there. With 12 tables of ours and
    // no journal expected, missing can reach only 11, hence the 1 taken off.
    if (!missing.isEmpty() && missing.size() == ours.tables.size() - (journalKept ? 0 : 1))
        return {QStringLiteral("в ней нет таблиц базы toxbase")};
    if (!missing.isEmpty())
        out << QStringLiteral("в ней нет таблиц базы toxbase: %1").arg(missing.join(QStringLiteral(", ")));
    for (const Table &t : tables)
        if (!findByName(ours.tables, t.name))
            extra << t.name;
    if (!extra.isEmpty())
        out << QStringLiteral("в ней %1 %2")
                   .arg(extra.size() == 1 ? QStringLiteral("лишняя таблица")
                                          : QStringLiteral("лишние таблицы"),
                        quotedList(extra));
    // Tables found on one side only were reported above; the rest are compared in detail under our
    // spelling of the name.
    for (const Table &t : ours.tables)
        if (const Table *mine = findByName(tables, t.name))
            compareTable(t.name, *mine, t, out);
    // Starts from the copy's indexes, so one of ours that is absent never comes up. A partial
    // index or one over an expression is a difference even where name, table and uniqueness agree.
    for (const Index &i : indexes) {
        const Index *own = findByName(ours.indexes, i.name);
        if (!own)
            out << QStringLiteral("в ней лишний индекс %1 таблицы %2").arg(quoted(i.name), quoted(i.table));
        else if (nameKey(own->table) != nameKey(i.table) || own->unique != i.unique || i.partial ||
                 i.expressions)
            out << QStringLiteral("индекс %1 в ней построен иначе, чем в базе toxbase").arg(quoted(i.name));
    }
    if (journalKept)
        for (const Code &o : ours.code) {
            bool kept = false;
            for (const Code &c : code)
                kept = kept || (o.type == c.type && nameKey(o.name) == nameKey(c.name));
            if (!kept && o.type == QLatin1String("trigger"))
                out << QStringLiteral("в ней нет триггера %1 таблицы %2")
                           .arg(quoted(o.name), quoted(o.table));
        }
    // The opposite direction, run whether or not the journal is expected: whatever code the copy
    // carries must be ours. Type and name must both match, so a view bearing the name of our
    // trigger counts as extra.
    for (const Code &c : code) {
        const bool trigger = c.type == QLatin1String("trigger");
        const Code *own = nullptr;
        for (const Code &o : ours.code)
            if (o.type == c.type && nameKey(o.name) == nameKey(c.name))
                own = &o;
        if (!own)
            out << (trigger ? QStringLiteral("в ней лишний триггер %1 таблицы %2")
                                  .arg(quoted(c.name), quoted(c.table))
                            : QStringLiteral("в ней лишнее представление %1").arg(quoted(c.name)));
        else if (squeezed(own->sql) != squeezed(c.sql))
            out << (trigger ? QStringLiteral("триггер %1 в ней иной, чем в базе toxbase")
                            : QStringLiteral("представление %1 в ней иное, чем в базе toxbase"))
                       .arg(quoted(c.name));
    }
    return out;
}
