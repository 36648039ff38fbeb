#pragma once

#include "rowcodec.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <memory>
#include <vector>

// Reads a whole result straight from the ODBC driver into the compact row
// form: each row lands in bound buffers, one driver call a row, and what
// they cannot hold (a long text, binary data) is read from the same row
// value by value. Reading every value through QSqlQuery costs five times as
// much on a large register. The statement runs once, however its values
// turn out: a statement may change data (INSERT … RETURNING).
namespace blockfetch
{

enum class Outcome {
    Done,        // fields and rows hold the whole result
    NoResultSet, // the statement ran and returned no rows at all (an UPDATE)
    Unsuitable,  // nothing ran: the connection cannot be read this way, read it the ordinary way
};

struct Result {
    std::vector<FieldDef> fields;
    std::vector<QByteArray> rows;
};

// Rows already held elsewhere (another dataset of the same table): a row
// read with exactly the bytes of one of them is kept as that one, shared, so
// that the same rows are not held twice; it is looked up as it is read, so a
// second copy of a whole result is never held.
class RowPool
{
  public:
    virtual ~RowPool() = default;
    // The result's fields, before its first row.
    virtual void begin(const std::vector<FieldDef> &fields) = 0;
    // A held row of exactly these bytes, or nullptr.
    virtual const QByteArray *find(QByteArrayView row) = 0;
};

// A result read a part at a time: the statement runs at open() and stays
// open, holding its snapshot of the data, until its last row is fetched or
// the cursor is closed. The connection must outlive it.
class Cursor
{
  public:
    Cursor();
    ~Cursor();
    Cursor(Cursor &&) noexcept;
    Cursor &operator=(Cursor &&) noexcept;

    // Runs `sql` (already in the database's own dialect); Done: its rows follow.
    // Throws DatabaseError with the database's message when it fails.
    Outcome open(const QSqlDatabase &db, const QString &sql);
    const std::vector<FieldDef> &fields() const;
    // Appends up to `max` rows (one of exactly the bytes of a row in `pool`
    // kept as that one); false once the result has no more, the statement
    // then closed. Throws DatabaseError.
    bool fetch(std::vector<QByteArray> &rows, qsizetype max, RowPool *pool = nullptr);
    bool atEnd() const;
    void close();

  private:
    struct State;
    std::unique_ptr<State> d;
};

// The whole result at once. Runs `sql` (already in the database's own dialect) on the connection.
// Throws DatabaseError with the database's message when it fails.
Outcome run(const QSqlDatabase &db, const QString &sql, Result &out, RowPool *pool = nullptr);

} // namespace blockfetch
