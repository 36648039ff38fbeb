#pragma once

#include "rowcodec.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <vector>

// Reads a whole result through ODBC block cursors, a few hundred rows per
// driver call, straight into the compact row form. Reading value by value
// through QSqlQuery costs five times as much on a large register.
namespace blockfetch
{

enum class Outcome {
    Done,        // fields and rows hold the whole result
    NoResultSet, // the statement ran and returned no rows at all (an UPDATE)
    Unsuitable,  // a value this reader cannot hold exactly: read it the ordinary way
};

struct Result {
    std::vector<FieldDef> fields;
    std::vector<QByteArray> rows;
};

// Runs `sql` (already in the database's own dialect) on the connection.
// Throws DatabaseError with the database's message when it fails.
Outcome run(const QSqlDatabase &db, const QString &sql, Result &out);

} // namespace blockfetch
