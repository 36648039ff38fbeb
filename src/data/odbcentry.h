#pragma once

#include <QString>

// A data source's entry as the driver manager keeps it (odbc.ini), read
// before connecting, so that the program knows what the driver will open.
struct OdbcEntry {
    QString driver;   // the driver's library, through odbcinst.ini when the entry names a driver
    QString database; // Database=: a file for SQLite, a database name for a server
    QString timeout;  // Timeout= as written (the SQLite driver's lock wait, in ms)
    QString loadExt;  // LoadExt=: the SQLite extensions the driver loads, split at commas

    // Where a server's driver connects: Servername=, Port=, Username= and
    // SSLmode= (in libpq's own words, disable … verify-full).
    QString servername, port, username, sslMode;

    // The entry of the named data source, from the user's and the system's
    // odbc.ini as the driver manager finds them; empty fields for what it lacks.
    static OdbcEntry read(const QString &dataSourceName);

    // The SQLite3 ODBC driver: Database names a file.
    bool isSqlite() const;
    // The lock wait the SQLite driver takes from Timeout, as it reads it.
    int sqliteTimeoutMs() const;
};
