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
// server (DATETIME, DOUBLE, VARCHAR(n), the generated integer key) and
// swaps the SQLite-only code for the PostgreSQL-only code.
QString renderSchema(QString sql, Flavour flavour);

// Splits a script into statements at semicolons outside quotes, dollar
// quotes ($$ ... $$) and a trigger's BEGIN ... END; '--' and '/* */'
// comments are dropped, empty statements skipped.
QStringList splitStatements(const QString &sql);

// The one text form dates are stored in: "yyyy-MM-dd HH:mm:ss".
QString canonicalDateTime(const QDateTime &dt);

// Runs the schema script at path, rendered for the connection's server, as
// one transaction. Without `journal` the journal's triggers and functions
// are left out (its table is made): a new database is loaded first and
// gets them by upgradeJournal() after, so that its journal starts empty.
void applySchema(QSqlDatabase &db, const QString &path, bool journal = true);

// Runs, as one transaction, only those CREATE TABLE and CREATE INDEX
// statements of the schema script whose table or index the database lacks;
// what is there is kept as it is, rows and shape alike. Returns the names,
// as the script writes them, of what it created. Existence is read from the
// catalogue, so a login that may not create anything (a desk's role) gets
// through when nothing is missing.
QStringList completeSchema(QSqlDatabase &db, const QString &path);

// The journal of changes (its table, filled by the schema's triggers).
QString journalTable();

// Whether the database has the journal: its table and every trigger the
// schema script at path makes.
bool hasJournal(QSqlDatabase &db, const QString &path);

// Adds, as one transaction, what the database lacks of the journal and of
// the schema's other tables and indexes: the journal's table, its indexes,
// its functions (PostgreSQL) and triggers. Nothing when the journal is
// complete. Returns the names of the tables, indexes and triggers created.
// On PostgreSQL the roles that may read T get SELECT on the new journal.
QStringList upgradeJournal(QSqlDatabase &db, const QString &path);

// Whether the login may create tables where the schema's bare names would:
// always on SQLite (a file that takes no writes fails later), CREATE on the
// current schema on PostgreSQL.
bool mayCreateTables(QSqlDatabase &db);

// The program's eight tables, in the order of db/schema.sql, as its
// statements name them.
QStringList tableNames();

// A name quoted for SQL ("" doubled inside).
QString quoteName(const QString &name);

// PostgreSQL only: gives `role` what a desk of the program needs on the
// connection's database and nothing more: CONNECT, USAGE on the schema,
// SELECT, INSERT, UPDATE and DELETE on the eight tables and USAGE on their
// key sequences. What PUBLIC gets by default on the database and its schema
// (CONNECT, TEMP, USAGE) is taken away, so that only such roles and the
// owner get in. The role must exist.
void grantDeskRights(QSqlDatabase &db, const QString &role);

// SQLite only; nothing on another server, which gathers its own. Writes the
// query planner's statistics (ANALYZE) and tells it that reading the table
// through the poisoning date's index costs more than a plain pass over the
// table when most of its rows come back. SQLite keeps no spread of values
// (no STAT4 in Debian's build) and takes every date range for a quarter of
// the table: the register's start-up query, two date ranges joined by OR
// that together take all cases, then went through the index once for each
// range, row by row, at three times the time of a scan. A range joined by
// AND, a lookup of a day or of a diagnosis and reading in date order keep
// their indexes. A later ANALYZE by hand forgets the hint, and the start-up
// query is only slower again.
void writePlannerStatistics(QSqlDatabase &db);

// Fills a freshly created schema with the demo data, always the same. Dates
// go in as the canonical text on SQLite and as timestamps on PostgreSQL.
void loadDemo(QSqlDatabase &db);

// Adds n generated cases to T, spread over the diagnoses in diagnoz (the
// standard list is inserted first if diagnoz is empty). The same seed gives
// the same rows. Both loaders write the planner's statistics afterwards.
void loadCases(QSqlDatabase &db, int n, quint32 seed);

} // namespace dbsetup
