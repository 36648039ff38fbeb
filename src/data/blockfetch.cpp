#include "blockfetch.h"

#include "errors.h"

#include <QSqlDriver>
#include <QVariant>
#include <charconv>
#include <cstdio>
#include <sql.h>
#include <sqlext.h>

namespace blockfetch
{
namespace
{

constexpr int RowsPerFetch = 256;
constexpr int MaxTextChars = 4096; // longer texts are read the ordinary way

QString diagnostics(SQLSMALLINT type, SQLHANDLE h)
{
    QString out;
    SQLWCHAR state[6];
    SQLINTEGER native = 0;
    SQLWCHAR text[1024];
    SQLSMALLINT len = 0;
    for (SQLSMALLINT i = 1; SQL_SUCCEEDED(SQLGetDiagRecW(type, h, i, state, &native, text, 1024, &len));
         ++i) {
        if (!out.isEmpty())
            out += u' ';
        out += QString::fromUtf16(reinterpret_cast<const char16_t *>(text), std::min<int>(len, 1023));
    }
    static const QString mgr = QStringLiteral("[unixODBC]");
    while (out.startsWith(mgr))
        out = out.mid(mgr.size());
    return out.trimmed();
}

// Closes the statement however the read ends.
struct Statement {
    SQLHSTMT h = SQL_NULL_HSTMT;
    ~Statement()
    {
        if (h != SQL_NULL_HSTMT)
            SQLFreeHandle(SQL_HANDLE_STMT, h);
    }
};

// How each kind of field is bound, mirroring how Qt's ODBC driver types the
// columns, so a result reads the same whichever way it was fetched.
struct Column {
    FieldKind kind = FieldKind::Text;
    SQLSMALLINT cType = SQL_C_WCHAR;
    SQLLEN width = 0; // bytes per row
    std::vector<char> data;
    std::vector<SQLLEN> ind;
};

bool kindFor(SQLSMALLINT sqlType, FieldKind &kind)
{
    switch (sqlType) {
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_TINYINT:
    case SQL_BIGINT:
        kind = FieldKind::Integer;
        return true;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
        kind = FieldKind::Float;
        return true;
    case SQL_BIT:
        kind = FieldKind::Bool;
        return true;
    case SQL_TYPE_DATE:
    case SQL_DATE:
        kind = FieldKind::Date;
        return true;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        kind = FieldKind::DateTime;
        return true;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        return false;
    default:
        kind = FieldKind::Text;
        return true;
    }
}

void appendNumber(QByteArray &payload, long long v)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    payload.append(buf, r.ptr - buf);
}

} // namespace

Outcome run(const QSqlDatabase &db, const QString &sql, Result &out)
{
    const QVariant h = db.driver()->handle();
    if (!h.isValid())
        return Outcome::Unsuitable;
    SQLHDBC hdbc = *static_cast<SQLHANDLE const *>(h.constData());
    Statement st;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, hdbc, &st.h)))
        return Outcome::Unsuitable;
    SQLULEN fetched = 0;
    if (!SQL_SUCCEEDED(SQLSetStmtAttr(st.h, SQL_ATTR_ROW_BIND_TYPE, SQL_BIND_BY_COLUMN, 0)) ||
        !SQL_SUCCEEDED(
            SQLSetStmtAttr(st.h, SQL_ATTR_ROW_ARRAY_SIZE, (SQLPOINTER)(intptr_t)RowsPerFetch, 0)) ||
        !SQL_SUCCEEDED(SQLSetStmtAttr(st.h, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0)))
        return Outcome::Unsuitable;

    std::u16string text(sql.utf16(), sql.utf16() + sql.size());
    const SQLRETURN rc =
        SQLExecDirectW(st.h, reinterpret_cast<SQLWCHAR *>(text.data()), SQLINTEGER(text.size()));
    if (rc != SQL_NO_DATA && !SQL_SUCCEEDED(rc))
        throw DatabaseError(diagnostics(SQL_HANDLE_STMT, st.h), sql);
    SQLSMALLINT count = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(st.h, &count)))
        throw DatabaseError(diagnostics(SQL_HANDLE_STMT, st.h), sql);
    if (count == 0)
        return Outcome::NoResultSet;

    std::vector<Column> cols(count);
    out.fields.clear();
    for (SQLUSMALLINT c = 0; c < count; ++c) {
        SQLWCHAR name[512] = {0};
        SQLSMALLINT nameLen = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        if (!SQL_SUCCEEDED(
                SQLDescribeColW(st.h, c + 1, name, 511, &nameLen, &type, &size, &digits, &nullable)))
            return Outcome::Unsuitable;
        Column &col = cols[c];
        if (!kindFor(type, col.kind))
            return Outcome::Unsuitable;
        // Some drivers report the length of a Cyrillic name in bytes: stop at the NUL.
        QString n = QString::fromUtf16(reinterpret_cast<const char16_t *>(name), std::min<int>(nameLen, 511));
        const qsizetype nul = n.indexOf(QChar(0));
        if (nul >= 0)
            n.truncate(nul);
        out.fields.push_back({n, col.kind});
        switch (col.kind) {
        case FieldKind::Integer:
            col.cType = SQL_C_SBIGINT;
            col.width = sizeof(SQLBIGINT);
            break;
        case FieldKind::Float:
            col.cType = SQL_C_DOUBLE;
            col.width = sizeof(SQLDOUBLE);
            break;
        case FieldKind::Bool:
            col.cType = SQL_C_BIT;
            col.width = sizeof(SQLCHAR);
            break;
        case FieldKind::Date:
            col.cType = SQL_C_TYPE_DATE;
            col.width = sizeof(SQL_DATE_STRUCT);
            break;
        case FieldKind::DateTime:
            col.cType = SQL_C_TYPE_TIMESTAMP;
            col.width = sizeof(SQL_TIMESTAMP_STRUCT);
            break;
        case FieldKind::Text: {
            const SQLULEN chars = size == 0 || size > MaxTextChars ? MaxTextChars : size;
            col.cType = SQL_C_WCHAR;
            col.width = SQLLEN((chars + 1) * sizeof(SQLWCHAR));
            break;
        }
        }
        col.data.assign(size_t(col.width) * RowsPerFetch, 0);
        col.ind.assign(RowsPerFetch, 0);
        if (!SQL_SUCCEEDED(SQLBindCol(st.h, c + 1, col.cType, col.data.data(), col.width, col.ind.data())))
            return Outcome::Unsuitable;
    }

    out.rows.clear();
    QByteArray payload;
    std::vector<quint32> ends(count);
    for (;;) {
        const SQLRETURN f = SQLFetch(st.h);
        if (f == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(f))
            return Outcome::Unsuitable; // e.g. a stored text that is no date: the ordinary path copes
        for (SQLULEN r = 0; r < fetched; ++r) {
            payload.clear();
            for (int c = 0; c < count; ++c) {
                const Column &col = cols[c];
                const SQLLEN ind = col.ind[r];
                const char *cell = col.data.data() + r * col.width;
                if (ind == SQL_NULL_DATA) {
                    ends[c] = quint32(payload.size()) | rowcodec::NullBit;
                    continue;
                }
                switch (col.kind) {
                case FieldKind::Integer:
                    appendNumber(payload, *reinterpret_cast<const SQLBIGINT *>(cell));
                    break;
                case FieldKind::Float:
                    payload.append(QByteArray::number(*reinterpret_cast<const SQLDOUBLE *>(cell), 'g', 17));
                    break;
                case FieldKind::Bool:
                    payload.append(*cell ? '1' : '0');
                    break;
                case FieldKind::Date: {
                    const auto *d = reinterpret_cast<const SQL_DATE_STRUCT *>(cell);
                    char buf[16];
                    const int n = std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", int(d->year),
                                                unsigned(d->month), unsigned(d->day));
                    payload.append(buf, n);
                    break;
                }
                case FieldKind::DateTime: {
                    const auto *t = reinterpret_cast<const SQL_TIMESTAMP_STRUCT *>(cell);
                    char buf[32];
                    int n = std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02u:%02u:%02u", int(t->year),
                                          unsigned(t->month), unsigned(t->day), unsigned(t->hour),
                                          unsigned(t->minute), unsigned(t->second));
                    const unsigned ms = unsigned(t->fraction / 1000000);
                    if (ms)
                        n += std::snprintf(buf + n, sizeof buf - n, ".%03u", ms);
                    payload.append(buf, n);
                    break;
                }
                case FieldKind::Text: {
                    // A text cut by its buffer (or of unknown length) cannot be held exactly here.
                    if (ind == SQL_NO_TOTAL || ind >= col.width)
                        return Outcome::Unsuitable;
                    const auto *w = reinterpret_cast<const char16_t *>(cell);
                    payload.append(QStringView(w, ind / qsizetype(sizeof(SQLWCHAR))).toUtf8());
                    break;
                }
                }
                ends[c] = quint32(payload.size());
            }
            out.rows.push_back(rowcodec::assemble(ends, payload));
        }
    }
    return Outcome::Done;
}

} // namespace blockfetch
