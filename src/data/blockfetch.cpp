#include "blockfetch.h"

#include "errors.h"

#include <QDate>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QVariant>
#include <charconv>
#include <cstring>
#include <limits>
#include <memory>
#include <sql.h>
#include <sqlext.h>

namespace blockfetch
{
namespace
{

constexpr int MaxTextChars = 4096; // longer texts are read again from the row
// The SQLite driver fills the whole of a narrow buffer (strncpy) for every
// row: a UTF-8 buffer is kept to what a register's texts take, and a longer
// text is read again from its row.
constexpr SQLULEN MaxUtf8Bytes = 256;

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
    SQLSMALLINT cType = SQL_C_WCHAR; // SQL_C_BINARY: not bound, every value read from its row
    SQLLEN width = 0;                // bytes
    std::vector<char> data;
    SQLLEN ind = 0;
    // An integer or a time bound as the text the SQLite driver holds, which
    // is taken as it is in its usual form; any other is read from the row
    // as this type, as the driver converts it.
    SQLSMALLINT storedType = 0;
};

// The text of an integer exactly as its value prints: what the driver's
// conversion would give back.
bool canonicalInteger(const char *p, SQLLEN n)
{
    const char *e = p + n;
    const bool negative = p < e && *p == '-';
    if (negative)
        ++p;
    const SQLLEN digits = e - p;
    if (digits < 1 || digits > 18 || (*p == '0' && (digits > 1 || negative)))
        return false;
    for (; p < e; ++p)
        if (*p < '0' || *p > '9')
            return false;
    return true;
}

// "yyyy-MM-dd HH:mm:ss" as the register stores times, or "yyyy-MM-dd HH:mm"
// as other programs write them, a real date and time; false for any other
// form. The short form is read here because the SQLite driver's own reading
// of it leaves the seconds undefined.
bool plainTimestamp(const char *p, SQLLEN n, int (&v)[6])
{
    static constexpr char shape[] = "dddd-dd-dd dd:dd:dd";
    if (n != 19 && n != 16)
        return false;
    for (int i = 0; i < n; ++i)
        if (shape[i] == 'd' ? (p[i] < '0' || p[i] > '9') : p[i] != shape[i])
            return false;
    auto num = [p](int at, int len) {
        int x = 0;
        for (int i = at; i < at + len; ++i)
            x = x * 10 + (p[i] - '0');
        return x;
    };
    v[0] = num(0, 4), v[1] = num(5, 2), v[2] = num(8, 2), v[3] = num(11, 2), v[4] = num(14, 2),
    v[5] = n == 19 ? num(17, 2) : 0;
    return QDate::isValid(v[0], v[1], v[2]) && v[3] < 24 && v[4] < 60 && v[5] < 60;
}

// Whether the text ends with minutes that no seconds follow ("2004-1-12
// 10:30", "2004-01-12T10:30", "10:30"). Converting such a text, the SQLite
// driver reads past the end of its buffer looking for the seconds, so it is
// never handed one: minutesTimestamp() reads it instead.
bool endsWithMinutes(const char *p, SQLLEN n)
{
    // Most texts that get here are dates alone: they end in no ":mm".
    if (n < 4 || p[n - 3] != ':')
        return false;
    static const QRegularExpression form(QStringLiteral("(?:^|[^0-9:])[0-9]{1,2}:[0-9]{2}$"));
    return form.match(QString::fromLatin1(p, qsizetype(n))).hasMatch();
}

// "y-M-d H:mm" with a blank or a 'T' between, a real date and time; false
// (no value) for any other text that ends with its minutes.
bool minutesTimestamp(const char *p, SQLLEN n, int (&v)[6])
{
    static const QRegularExpression form(
        QStringLiteral("^([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})[ T]([0-9]{1,2}):([0-9]{2})$"));
    const auto m = form.match(QString::fromLatin1(p, qsizetype(n)));
    if (!m.hasMatch())
        return false;
    for (int i = 0; i < 5; ++i)
        v[i] = m.capturedView(i + 1).toInt();
    v[5] = 0;
    return QDate::isValid(v[0], v[1], v[2]) && v[3] < 24 && v[4] < 60;
}

// The SQLite driver hands a text as the UTF-8 it stores: read so it needs no
// conversion. Other drivers' narrow texts follow their client encoding, so
// they are read as UTF-16.
bool textIsUtf8(SQLHDBC hdbc)
{
    SQLCHAR name[64] = {0};
    SQLSMALLINT len = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(hdbc, SQL_DBMS_NAME, name, sizeof name, &len)))
        return false;
    return std::strstr(reinterpret_cast<const char *>(name), "SQLite") != nullptr;
}

// Binary data comes as text, as Qt hands it over: its bytes taken as UTF-8.
void describe(SQLSMALLINT sqlType, Column &col)
{
    switch (sqlType) {
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_TINYINT:
    case SQL_BIGINT:
        col.kind = FieldKind::Integer;
        col.cType = SQL_C_SBIGINT;
        col.width = sizeof(SQLBIGINT);
        break;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
        col.kind = FieldKind::Float;
        col.cType = SQL_C_DOUBLE;
        col.width = sizeof(SQLDOUBLE);
        break;
    case SQL_BIT:
        col.kind = FieldKind::Bool;
        col.cType = SQL_C_BIT;
        col.width = sizeof(SQLCHAR);
        break;
    case SQL_TYPE_DATE:
    case SQL_DATE:
        col.kind = FieldKind::Date;
        col.cType = SQL_C_TYPE_DATE;
        col.width = sizeof(SQL_DATE_STRUCT);
        break;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        col.kind = FieldKind::DateTime;
        col.cType = SQL_C_TYPE_TIMESTAMP;
        col.width = sizeof(SQL_TIMESTAMP_STRUCT);
        break;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        col.kind = FieldKind::Text;
        col.cType = SQL_C_BINARY;
        col.width = 0;
        break;
    default:
        col.kind = FieldKind::Text;
        col.cType = SQL_C_WCHAR;
        break;
    }
}

// One value of the current row from its start, in as many parts as it takes:
// UTF-16 for a text, the bytes of binary data. `expected` is its length in
// bytes when known. False for an empty value.
bool readWhole(SQLHSTMT h, SQLUSMALLINT column, SQLSMALLINT cType, SQLLEN expected, QByteArray &out,
               const QString &sql)
{
    const qsizetype terminator = cType == SQL_C_WCHAR ? qsizetype(sizeof(SQLWCHAR)) : 0;
    qsizetype part = expected > 0 ? expected + terminator : 8192;
    out.clear();
    for (;;) {
        const qsizetype at = out.size();
        out.resize(at + part);
        SQLLEN ind = 0;
        const SQLRETURN r = SQLGetData(h, column, cType, out.data() + at, SQLLEN(part), &ind);
        if (r == SQL_NO_DATA) { // the previous part was the last
            out.truncate(at);
            return true;
        }
        if (!SQL_SUCCEEDED(r))
            throw DatabaseError(diagnostics(SQL_HANDLE_STMT, h), sql);
        if (ind == SQL_NULL_DATA)
            return false;
        const qsizetype room = part - terminator;
        if (ind == SQL_NO_TOTAL || ind > room) {
            out.resize(at + room);
            part = ind == SQL_NO_TOTAL ? part * 2 : ind - room + terminator;
            continue;
        }
        out.resize(at + ind);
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

struct Cursor::State {
    Statement st;
    QString sql;
    std::vector<Column> cols;
    std::vector<FieldDef> fields;
    QByteArray payload, whole, row;
    std::vector<quint32> ends;
    bool atEnd = true;
};

Cursor::Cursor() = default;
Cursor::~Cursor() = default;
Cursor::Cursor(Cursor &&) noexcept = default;
Cursor &Cursor::operator=(Cursor &&) noexcept = default;

const std::vector<FieldDef> &Cursor::fields() const
{
    static const std::vector<FieldDef> none;
    return d ? d->fields : none;
}

bool Cursor::atEnd() const
{
    return !d || d->atEnd;
}

void Cursor::close()
{
    d.reset();
}

Outcome Cursor::open(const QSqlDatabase &db, const QString &sql)
{
    d.reset();

    const QVariant h = db.driver()->handle();
    if (!h.isValid())
        return Outcome::Unsuitable;
    SQLHDBC hdbc = *static_cast<SQLHANDLE const *>(h.constData());
    // What a bound buffer cannot hold is read again from its row, and binary
    // data is read from the row beside bound columns: a driver that cannot
    // do both is left to Qt before anything runs.
    SQLUINTEGER getData = 0;
    constexpr SQLUINTEGER needed = SQL_GD_ANY_COLUMN | SQL_GD_BOUND;
    if (!SQL_SUCCEEDED(SQLGetInfo(hdbc, SQL_GETDATA_EXTENSIONS, &getData, sizeof getData, nullptr)) ||
        (getData & needed) != needed)
        return Outcome::Unsuitable;
    const SQLSMALLINT textType = textIsUtf8(hdbc) ? SQL_C_CHAR : SQL_C_WCHAR;
    auto state = std::make_unique<State>();
    state->sql = sql;
    Statement &st = state->st;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, hdbc, &st.h)))
        return Outcome::Unsuitable;

    // From here on the statement has run: whatever comes is read from this
    // cursor or reported, never run again.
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

    std::vector<Column> &cols = state->cols;
    cols.resize(count);
    for (SQLUSMALLINT c = 0; c < count; ++c) {
        SQLWCHAR name[512] = {0};
        SQLSMALLINT nameLen = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        if (!SQL_SUCCEEDED(
                SQLDescribeColW(st.h, c + 1, name, 511, &nameLen, &type, &size, &digits, &nullable)))
            throw DatabaseError(diagnostics(SQL_HANDLE_STMT, st.h), sql);
        Column &col = cols[c];
        describe(type, col);
        if (col.cType == SQL_C_WCHAR)
            col.cType = textType;
        if (textType == SQL_C_CHAR && (col.cType == SQL_C_SBIGINT || col.cType == SQL_C_TYPE_TIMESTAMP)) {
            col.storedType = col.cType;
            col.cType = SQL_C_CHAR;
            col.width = 32;
        }
        // Some drivers report the length of a Cyrillic name in bytes: stop at the NUL.
        QString n = QString::fromUtf16(reinterpret_cast<const char16_t *>(name), std::min<int>(nameLen, 511));
        const qsizetype nul = n.indexOf(QChar(0));
        if (nul >= 0)
            n.truncate(nul);
        state->fields.push_back({n, col.kind});
        if (col.cType == SQL_C_BINARY)
            continue;
        const SQLULEN chars = size == 0 || size > MaxTextChars ? MaxTextChars : size;
        if (col.cType == SQL_C_WCHAR)
            col.width = SQLLEN((chars + 1) * sizeof(SQLWCHAR));
        else if (col.cType == SQL_C_CHAR && !col.storedType)
            col.width = SQLLEN(std::min<SQLULEN>(chars * 4, MaxUtf8Bytes) + 1);
        col.data.assign(size_t(col.width), 0);
        if (!SQL_SUCCEEDED(SQLBindCol(st.h, c + 1, col.cType, col.data.data(), col.width, &col.ind)))
            throw DatabaseError(diagnostics(SQL_HANDLE_STMT, st.h), sql);
    }
    state->ends.resize(count);
    state->atEnd = false;
    d = std::move(state);
    return Outcome::Done;
}

bool Cursor::fetch(std::vector<QByteArray> &rows, qsizetype max, RowPool *pool)
{
    if (!d || d->atEnd)
        return false;
    const QString &sql = d->sql;
    SQLHSTMT h = d->st.h;
    const std::vector<Column> &cols = d->cols;
    const int count = int(cols.size());
    QByteArray &payload = d->payload, &whole = d->whole, &row = d->row;
    std::vector<quint32> &ends = d->ends;
    alignas(SQL_TIMESTAMP_STRUCT) alignas(SQLBIGINT) char native[sizeof(SQL_TIMESTAMP_STRUCT) + 8];
    for (qsizetype taken = 0; taken < max; ++taken) {
        const SQLRETURN f = SQLFetch(h);
        if (f == SQL_NO_DATA) {
            // The statement goes at once: an open one holds the database's snapshot.
            d.reset();
            return false;
        }
        if (!SQL_SUCCEEDED(f))
            throw DatabaseError(diagnostics(SQL_HANDLE_STMT, h), sql);
        payload.clear();
        for (int c = 0; c < count; ++c) {
            const Column &col = cols[c];
            const SQLLEN ind = col.ind;
            // A text cut by its buffer (or of unknown length) and binary data
            // are read whole from the row.
            const bool binary = col.cType == SQL_C_BINARY;
            const bool text = !col.storedType && (col.cType == SQL_C_WCHAR || col.cType == SQL_C_CHAR);
            const bool cut = text && ind != SQL_NULL_DATA && (ind == SQL_NO_TOTAL || ind >= col.width);
            // Bytes from the SQLite driver that are no UTF-8 are read the
            // way it converts them, as every other reader of the row sees them.
            const bool notUtf8 = !cut && col.cType == SQL_C_CHAR && ind > 0 &&
                                 !QByteArrayView(col.data.data(), ind).isValidUtf8();
            if (binary || cut || notUtf8) {
                const SQLSMALLINT type = binary ? SQL_C_BINARY : SQL_C_WCHAR;
                const SQLLEN expected = col.cType == SQL_C_WCHAR && ind != SQL_NO_TOTAL ? ind : 0;
                if (!readWhole(h, SQLUSMALLINT(c + 1), type, expected, whole, sql)) {
                    ends[c] = quint32(payload.size()) | rowcodec::NullBit;
                    continue;
                }
                if (binary)
                    payload.append(QString::fromUtf8(whole).toUtf8());
                else
                    payload.append(QStringView(reinterpret_cast<const char16_t *>(whole.constData()),
                                               whole.size() / qsizetype(sizeof(SQLWCHAR)))
                                       .toUtf8());
                ends[c] = quint32(payload.size());
                continue;
            }
            if (ind == SQL_NULL_DATA) {
                ends[c] = quint32(payload.size()) | rowcodec::NullBit;
                continue;
            }
            const char *cell = col.data.data();
            if (col.storedType) {
                int v[6];
                const bool whole = ind >= 0 && ind < col.width;
                if (col.kind == FieldKind::Integer && whole && canonicalInteger(cell, ind)) {
                    payload.append(cell, ind);
                    ends[c] = quint32(payload.size());
                    continue;
                }
                if (col.kind == FieldKind::DateTime && whole && plainTimestamp(cell, ind, v)) {
                    rowcodec::appendDateTime(payload, v[0], v[1], v[2], v[3], v[4], v[5], 0);
                    ends[c] = quint32(payload.size());
                    continue;
                }
                if (col.kind == FieldKind::DateTime && whole && endsWithMinutes(cell, ind)) {
                    if (minutesTimestamp(cell, ind, v)) {
                        rowcodec::appendDateTime(payload, v[0], v[1], v[2], v[3], v[4], 0, 0);
                        ends[c] = quint32(payload.size());
                    } else {
                        ends[c] = quint32(payload.size()) | rowcodec::NullBit;
                    }
                    continue;
                }
                // The driver leaves the parts a short form lacks (the time of
                // a date alone) as they were: they read as zero.
                std::memset(native, 0, sizeof native);
                SQLLEN got = 0;
                const SQLRETURN r =
                    SQLGetData(h, SQLUSMALLINT(c + 1), col.storedType, native, sizeof native, &got);
                if (!SQL_SUCCEEDED(r))
                    throw DatabaseError(diagnostics(SQL_HANDLE_STMT, h), sql);
                if (got == SQL_NULL_DATA) {
                    ends[c] = quint32(payload.size()) | rowcodec::NullBit;
                    continue;
                }
                cell = native;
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
                rowcodec::appendDate(payload, d->year, d->month, d->day);
                break;
            }
            case FieldKind::DateTime: {
                const auto *t = reinterpret_cast<const SQL_TIMESTAMP_STRUCT *>(cell);
                rowcodec::appendDateTime(payload, t->year, t->month, t->day, t->hour, t->minute, t->second,
                                         int(t->fraction / 1000000));
                break;
            }
            case FieldKind::Text:
                if (col.cType == SQL_C_CHAR) {
                    payload.append(cell, ind);
                } else {
                    const auto *w = reinterpret_cast<const char16_t *>(cell);
                    payload.append(QStringView(w, ind / qsizetype(sizeof(SQLWCHAR))).toUtf8());
                }
                break;
            }
            ends[c] = quint32(payload.size());
        }
        rowcodec::assembleInto(row, ends, payload);
        if (const QByteArray *held = pool ? pool->find(row) : nullptr)
            rows.push_back(*held);
        else
            rows.emplace_back(row.constData(), row.size());
    }
    return true;
}

Outcome run(const QSqlDatabase &db, const QString &sql, Result &out, RowPool *pool)
{
    Cursor cursor;
    const Outcome outcome = cursor.open(db, sql);
    if (outcome != Outcome::Done)
        return outcome;
    out.fields = cursor.fields();
    if (pool)
        pool->begin(out.fields);
    out.rows.clear();
    while (cursor.fetch(out.rows, std::numeric_limits<qsizetype>::max(), pool)) {
    }
    // The rows outlive the read: no room left over beyond what doubling keeps cheap.
    if (out.rows.capacity() - out.rows.size() > out.rows.size() / 8)
        out.rows.shrink_to_fit();
    return Outcome::Done;
}

} // namespace blockfetch
