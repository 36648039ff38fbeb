#pragma once

// SQLite's settings for the whole process, made before its first use. The
// SQLite ODBC driver runs on the process's own libsqlite3, so they hold for
// the driver's connections too:
//  - multi-thread mode: no mutex around every call on a connection. Each
//    connection of the program is used by one thread at a time (the GUI
//    thread), which is all that mode asks;
//  - no memory statistics: nothing of the program reads them, and keeping
//    them takes a global lock on every allocation.
// Together they take about a third off the driver's cost per fetched row.
// Every connection of the process also gets toxbase_user(), the journal's
// user (see db/tbunicode.c, which gives it to other programs).
// Safe to call any number of times, from any thread; once SQLite has started
// (a connection opened before) it leaves SQLite as it is, silently.
void configureSqliteOnce();
