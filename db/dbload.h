#pragma once

// The tools the database's loaders share (schemasetup.cpp, demodata.cpp,
// registergen.cpp): failing with the database's message, a transaction that
// rolls back unless committed, dates as the servers take them, prepared and
// batched inserts, and the reproducible random numbers the made-up rows come
// from. Not for use outside them.

#include "dbsetup.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTime>
#include <QVariant>

#include <array>
#include <optional>
#include <stdexcept>
#include <vector>

namespace dbsetup::loading
{

[[noreturn]] inline void fail(const QSqlError &error, const QString &sql)
{
    QString message = error.text().trimmed();
    if (!sql.isEmpty())
        message += QStringLiteral("\nSQL: ") + sql.simplified();
    throw std::runtime_error(message.toStdString());
}

inline QVariant nullText()
{
    return QVariant(QMetaType::fromType<QString>());
}

// A typed empty date: the driver binds it as a timestamp, not as text.
inline QVariant nullDate()
{
    return QVariant(QMetaType::fromType<QDateTime>());
}

// Rolls back unless committed, so a failed load leaves the database as it was.
class Transaction
{
  public:
    explicit Transaction(QSqlDatabase &db) : db_(db)
    {
        if (!db_.transaction())
            fail(db_.lastError(), QStringLiteral("BEGIN"));
    }
    ~Transaction()
    {
        if (!done_)
            db_.rollback();
    }
    void commit()
    {
        if (!db_.commit())
            fail(db_.lastError(), QStringLiteral("COMMIT"));
        done_ = true;
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

  private:
    QSqlDatabase &db_;
    bool done_ = false;
};

// The canonical text written digit by digit: going through QDateTime would
// consult the local time zone (a stat() of /etc/localtime) for every value,
// which dominated bulk loading.
inline QString stamp(const QDate &d, const QTime &t = QTime(0, 0))
{
    char buf[20];
    const auto put = [&buf](int at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            buf[at + i] = char('0' + value % 10);
    };
    put(0, d.year(), 4);
    buf[4] = '-';
    put(5, d.month(), 2);
    buf[7] = '-';
    put(8, d.day(), 2);
    buf[10] = ' ';
    put(11, t.hour(), 2);
    buf[13] = ':';
    put(14, t.minute(), 2);
    buf[16] = ':';
    put(17, t.second(), 2);
    return QString::fromLatin1(buf, 19);
}

// A date (and time) value for the loaders; Inserter turns it into what the
// connection's server stores. UTC keeps the time zone out of it for the same
// reason as above.
inline QVariant dateValue(const QDate &d, const QTime &t = QTime(0, 0))
{
    return QDateTime(d, t, Qt::UTC);
}

inline QVariant dateOnly(const QDate &d)
{
    return dateValue(d);
}

inline void execute(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        fail(q.lastError(), sql);
}

// One prepared INSERT reused for every row; values are always bound, never
// spliced into the text. With rows > 1 one statement carries several rows.
class Inserter
{
  public:
    Inserter(QSqlDatabase &db, Flavour flavour, const QString &table, const QStringList &fields,
             const QString &key = QString(), int rows = 1)
        : q_(db), flavour_(flavour), db_(db), count_(int(fields.size()) * rows), wantKey_(!key.isEmpty())
    {
        Q_ASSERT(rows == 1 || key.isEmpty());
        QStringList marks;
        for (qsizetype i = 0; i < fields.size(); ++i)
            marks << QStringLiteral("?");
        const QString tuple = QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
        QStringList tuples;
        for (int i = 0; i < rows; ++i)
            tuples << tuple;
        sql_ = QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                   .arg(table, fields.join(QStringLiteral(", ")), tuples.join(QStringLiteral(", ")));
        if (wantKey_ && flavour_ == Flavour::PostgreSQL)
            sql_ += QStringLiteral(" RETURNING ") + key;
        q_.setForwardOnly(true);
        if (!q_.prepare(sql_))
            fail(q_.lastError(), sql_);
    }

    // Takes values for all the rows of one statement. Returns the generated
    // key when the inserter was made with a key name.
    qint64 insert(const QVariantList &values)
    {
        Q_ASSERT(values.size() == count_);
        for (int i = 0; i < count_; ++i)
            q_.bindValue(i, storage(values.at(i)));
        if (!q_.exec())
            fail(q_.lastError(), sql_);
        if (!wantKey_)
            return 0;
        if (flavour_ == Flavour::PostgreSQL) {
            if (!q_.next())
                fail(q_.lastError(), sql_);
            return q_.value(0).toLongLong();
        }
        // Qt's ODBC driver has no lastInsertId() for SQLite; the same
        // connection knows the rowid it just made.
        QSqlQuery k(db_);
        if (!k.exec(QStringLiteral("SELECT last_insert_rowid()")) || !k.next())
            fail(k.lastError(), QStringLiteral("SELECT last_insert_rowid()"));
        return k.value(0).toLongLong();
    }

  private:
    // SQLite gets dates as the canonical text; PostgreSQL gets them bound as
    // timestamps, which its timestamp columns take without a cast.
    QVariant storage(const QVariant &v) const
    {
        if (flavour_ != Flavour::SQLite || v.metaType().id() != QMetaType::QDateTime)
            return v;
        if (v.isNull())
            return nullText();
        const QDateTime dt = v.toDateTime();
        return stamp(dt.date(), dt.time());
    }

    QSqlQuery q_;
    Flavour flavour_;
    QSqlDatabase &db_;
    QString sql_;
    int count_;
    bool wantKey_;
};

// Bulk rows go in batches: the SQLite ODBC driver compiles the statement
// again on every execution, so one statement per row spends most of its time
// in SQLite's parser.
class BatchInserter
{
  public:
    BatchInserter(QSqlDatabase &db, Flavour flavour, const QString &table, const QStringList &fields,
                  int rows)
        : db_(db), flavour_(flavour), table_(table), fields_(fields), rows_(rows),
          batch_(db, flavour, table, fields, QString(), rows)
    {
        pending_.reserve(fields.size() * rows);
    }
    void add(const QVariantList &row)
    {
        pending_ += row;
        if (pending_.size() == fields_.size() * rows_) {
            batch_.insert(pending_);
            pending_.clear();
        }
    }
    void finish()
    {
        if (pending_.isEmpty())
            return;
        Inserter single(db_, flavour_, table_, fields_);
        for (qsizetype at = 0; at < pending_.size(); at += fields_.size())
            single.insert(pending_.mid(at, fields_.size()));
        pending_.clear();
    }

  private:
    QSqlDatabase &db_;
    Flavour flavour_;
    QString table_;
    QStringList fields_;
    int rows_;
    Inserter batch_;
    QVariantList pending_;
};

// PostgreSQL: rows go in as one array of values per column, which the server
// unnests into rows. A dozen parameters carry thousands of rows; bound one
// value each, as BatchInserter binds them, the binding in Qt and the driver
// took most of the time of bulk loading. The arrays travel as text in
// PostgreSQL's array syntax, each element quoted.
class ColumnArrayInserter
{
  public:
    ColumnArrayInserter(QSqlDatabase &db, const QString &table, const QStringList &fields, int rows)
        : q_(db), table_(table), fields_(fields), rows_(rows), columns_(fields.size())
    {
        q_.setForwardOnly(true);
    }
    void add(const QVariantList &row)
    {
        Q_ASSERT(row.size() == fields_.size());
        if (types_.isEmpty())
            prepare(row);
        for (qsizetype c = 0; c < row.size(); ++c) {
            QString &column = columns_[c];
            column += column.isEmpty() ? QLatin1Char('{') : QLatin1Char(',');
            appendElement(column, row.at(c));
        }
        if (++pending_ == rows_)
            flush();
    }
    void finish() { flush(); }

  private:
    // The type of the array a column travels in, told by its first value
    // (the loaders' empty values are typed too).
    static QString typeOf(const QVariant &v)
    {
        switch (v.metaType().id()) {
        case QMetaType::QDateTime:
            return QStringLiteral("timestamp");
        case QMetaType::Int:
        case QMetaType::LongLong:
            return QStringLiteral("bigint");
        case QMetaType::Double:
            return QStringLiteral("double precision");
        default:
            return QStringLiteral("text");
        }
    }
    static void appendElement(QString &out, const QVariant &v)
    {
        if (v.isNull()) {
            out += QStringLiteral("NULL");
            return;
        }
        QString text;
        switch (v.metaType().id()) {
        case QMetaType::QDateTime: {
            const QDateTime dt = v.toDateTime();
            text = stamp(dt.date(), dt.time());
            break;
        }
        case QMetaType::Double:
            text = QString::number(v.toDouble(), 'g', 17);
            break;
        default:
            text = v.toString();
        }
        out += QLatin1Char('"');
        for (const QChar c : std::as_const(text)) {
            if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
                out += QLatin1Char('\\');
            out += c;
        }
        out += QLatin1Char('"');
    }
    void prepare(const QVariantList &row)
    {
        QStringList arrays;
        for (const QVariant &v : row) {
            types_ << typeOf(v);
            arrays << QStringLiteral("CAST(? AS %1[])").arg(types_.last());
        }
        sql_ = QStringLiteral("INSERT INTO %1 (%2) SELECT * FROM unnest(%3)")
                   .arg(table_, fields_.join(QStringLiteral(", ")), arrays.join(QStringLiteral(", ")));
        if (!q_.prepare(sql_))
            fail(q_.lastError(), sql_);
    }
    void flush()
    {
        if (pending_ == 0)
            return;
        for (qsizetype c = 0; c < columns_.size(); ++c) {
            columns_[c] += QLatin1Char('}');
            q_.bindValue(int(c), columns_[c]);
        }
        if (!q_.exec())
            fail(q_.lastError(), sql_);
        for (QString &column : columns_)
            column.clear();
        pending_ = 0;
    }

    QSqlQuery q_;
    QString table_;
    QStringList fields_;
    int rows_;
    QStringList columns_;
    QStringList types_;
    QString sql_;
    int pending_ = 0;
};

// Many rows into one table, the fastest way each server takes them.
class BulkInserter
{
  public:
    BulkInserter(QSqlDatabase &db, Flavour flavour, const QString &table, const QStringList &fields)
    {
        // 50 rows a statement measured best on SQLite: fewer leaves the
        // parser dominant, more gains nothing. On PostgreSQL 5000 rows an
        // array keep each statement's text well under a megabyte.
        if (flavour == Flavour::PostgreSQL)
            arrays_.emplace(db, table, fields, 5000);
        else
            batches_.emplace(db, flavour, table, fields, 50);
    }
    void add(const QVariantList &row)
    {
        if (arrays_)
            arrays_->add(row);
        else
            batches_->add(row);
    }
    void finish()
    {
        if (arrays_)
            arrays_->finish();
        else
            batches_->finish();
    }

  private:
    std::optional<ColumnArrayInserter> arrays_;
    std::optional<BatchInserter> batches_;
};

// Enlarges SQLite's page cache for the lifetime of the object and restores
// the connection's previous setting afterwards.
class PageCache
{
  public:
    PageCache(QSqlDatabase &db, Flavour flavour, int kib) : db_(db)
    {
        if (flavour != Flavour::SQLite)
            return;
        QSqlQuery q(db_);
        if (q.exec(QStringLiteral("PRAGMA cache_size")) && q.next())
            previous_ = q.value(0).toString();
        q.finish();
        if (!previous_.isEmpty())
            execute(db_, QStringLiteral("PRAGMA cache_size = -%1").arg(kib));
    }
    ~PageCache()
    {
        if (!previous_.isEmpty()) {
            QSqlQuery q(db_);
            q.exec(QStringLiteral("PRAGMA cache_size = ") + previous_);
        }
    }
    PageCache(const PageCache &) = delete;
    PageCache &operator=(const PageCache &) = delete;

  private:
    QSqlDatabase &db_;
    QString previous_;
};

// splitmix64: tiny, fast and the same on every platform, so the demo data and
// benchmark cases are reproducible.
class Rng
{
  public:
    explicit Rng(quint64 seed) : state_(seed) {}
    quint32 next()
    {
        quint64 z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return quint32((z ^ (z >> 31)) >> 32);
    }
    // 0 .. n-1
    int below(int n) { return int((quint64(next()) * quint64(n)) >> 32); }
    // lo .. hi inclusive
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    bool percent(int p) { return below(100) < p; }
    template <typename T, std::size_t N> const T &pick(const std::array<T, N> &a)
    {
        return a[std::size_t(below(int(N)))];
    }

  private:
    quint64 state_;
};

inline QDate randomDate(Rng &rng, const QDate &from, const QDate &to)
{
    return from.addDays(rng.below(int(from.daysTo(to)) + 1));
}

} // namespace dbsetup::loading
