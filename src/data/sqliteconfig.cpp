#include "sqliteconfig.h"

#include <mutex>
#include <sqlite3.h>

void configureSqliteOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // SQLITE_MISUSE once SQLite is initialised: its settings stay then,
        // and the program works the same, only slower.
        sqlite3_config(SQLITE_CONFIG_MULTITHREAD);
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    });
}
