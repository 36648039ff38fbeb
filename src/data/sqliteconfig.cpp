#include "sqliteconfig.h"

#include <cstdlib>
#include <mutex>
#include <pwd.h>
#include <sqlite3.h>
#include <string>
#include <unistd.h>

namespace
{

// The same as the tbunicode extension's: the system account the process
// runs as, looked up once (the password database is read on every lookup).
void userFunction(sqlite3_context *ctx, int, sqlite3_value **)
{
    static const std::string user = [] {
        const passwd *pw = getpwuid(geteuid());
        const char *name = pw && pw->pw_name && *pw->pw_name ? pw->pw_name : std::getenv("USER");
        return std::string(name && *name ? name : "неизвестно");
    }();
    sqlite3_result_text(ctx, user.c_str(), int(user.size()), SQLITE_STATIC);
}

int registerUserFunction(sqlite3 *db, const char **, const sqlite3_api_routines *)
{
    return sqlite3_create_function(db, "toxbase_user", 0, SQLITE_UTF8 | SQLITE_INNOCUOUS, nullptr,
                                   userFunction, nullptr, nullptr);
}

} // namespace

void configureSqliteOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // SQLITE_MISUSE once SQLite is initialised: its settings stay then,
        // and the program works the same, only slower.
        sqlite3_config(SQLITE_CONFIG_MULTITHREAD);
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        // The journal's triggers name the user through it; a data source
        // whose extension did not load writes all the same.
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(registerUserFunction));
    });
}
