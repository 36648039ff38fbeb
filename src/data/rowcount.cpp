/*
 * Counts the rows of a statement over ODBC by wrapping it in a count(*) query and running that in
 * another thread. The count uses either an open connection under its lock or a new one, closed
 * afterwards. A failure at any ODBC step that is checked ends in -1. The future comes from
 * std::async, so destroying it waits for the count to finish.
 */
#include "rowcount.h"

#include <sql.h>
#include <sqlext.h>
#include <string>

namespace
{
qint64 countOn(SQLHDBC dbc, const std::u16string &sql)
{
    SQLHSTMT st = SQL_NULL_HSTMT;
    qint64 result = -1;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st)))
        return -1;
    // SQLExecDirectW takes a pointer to non-const text, hence the copy.
    std::u16string s = sql;
    SQLBIGINT n = 0;
    SQLLEN ind = 0;
    if (SQL_SUCCEEDED(SQLExecDirectW(st, reinterpret_cast<SQLWCHAR *>(s.data()), SQLINTEGER(s.size()))) &&
        SQL_SUCCEEDED(SQLFetch(st)) && SQL_SUCCEEDED(SQLGetData(st, 1, SQL_C_SBIGINT, &n, sizeof n, &ind)) &&
        ind != SQL_NULL_DATA)
        result = n;
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    return result;
}

qint64 countRows(const std::u16string &connection, const std::u16string &sql)
{
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    qint64 result = -1;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return -1;
    // ODBC wants the version declared before a connection handle is allocated from the
    // environment.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
        std::u16string c = connection;
        SQLSMALLINT outLen = 0;
        if (SQL_SUCCEEDED(SQLDriverConnectW(dbc, nullptr, reinterpret_cast<SQLWCHAR *>(c.data()),
                                            SQLSMALLINT(c.size()), nullptr, 0, &outLen,
                                            SQL_DRIVER_NOPROMPT))) {
            result = countOn(dbc, sql);
            SQLDisconnect(dbc);
        }
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return result;
}

std::u16string utf16(const QString &s)
{
    return std::u16string(s.utf16(), s.utf16() + s.size());
}
} // namespace

QString countStatement(const QString &sql)
{
    QString q = sql.trimmed();
    // A semicolon would end the statement inside the parentheses: "SELECT a FROM t;" becomes
    // "SELECT count(*) FROM (SELECT a FROM t) AS counted_rows".
    while (q.endsWith(u';'))
        q.chop(1);
    return QStringLiteral("SELECT count(*) FROM (%1) AS counted_rows").arg(q);
}

// The mutex is captured by reference and the connection as a bare handle, so both must outlive the
// count.
std::future<qint64> countRowsOn(void *odbcConnection, std::mutex &lock, const QString &sql)
{
    return std::async(std::launch::async,
                      [dbc = SQLHDBC(odbcConnection), &lock, q = utf16(countStatement(sql))] {
                          const std::lock_guard held(lock);
                          return countOn(dbc, q);
                      });
}

std::future<qint64> countRowsAside(const QString &connectionString, const QString &user, const QString &sql)
{
    QString c = connectionString;
    // A semicolon or a brace has a meaning of its own in a connection string; such a user name is
    // left out and the connection is tried without it.
    if (!user.isEmpty() && !user.contains(u';') && !user.contains(u'{'))
        c += QStringLiteral(";UID=") + user;
    return std::async(std::launch::async, countRows, utf16(c), utf16(countStatement(sql)));
}
