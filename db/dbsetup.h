#pragma once

// Creating a toxbase database and filling it: the schema, the demo data a new
// installation starts with, and bulk cases for benchmarks. Works on an open
// connection (QODBC normally) and throws std::runtime_error carrying the
// database's message when a statement fails.

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace dbsetup
{

enum class Flavour { SQLite, PostgreSQL };

// Which SQL the server behind an open connection speaks.
Flavour flavourOf(const QSqlDatabase &db);

// db/schema.sql is written for SQLite; this maps its type words for another
// server (DATETIME, DOUBLE, the generated integer key).
QString renderSchema(QString sql, Flavour flavour);

// Splits a script into statements at semicolons outside quotes; '--' and
// '/* */' comments are dropped, empty statements skipped.
QStringList splitStatements(const QString &sql);

// The one text form dates are stored in: "yyyy-MM-dd HH:mm:ss".
QString canonicalDateTime(const QDateTime &dt);

// Runs the schema script at path, rendered for the connection's server, as
// one transaction.
void applySchema(QSqlDatabase &db, const QString &path);

// Fills a freshly created schema with the demo data, always the same.
void loadDemo(QSqlDatabase &db);

// Adds n generated cases to T, spread over the diagnoses in diagnoz (the
// standard list is inserted first if diagnoz is empty). The same seed gives
// the same rows.
void loadCases(QSqlDatabase &db, int n, quint32 seed);

} // namespace dbsetup
