/* SQLite extension loaded by the toxbase data source: a LIKE that ignores
 * case in every script, not only ASCII as SQLite's own does, so that
 * "алкоголь" finds "Алкоголь этиловый"; and lower()/upper() for every script.
 * The case data is ICU's: simple case folding for LIKE (one character for
 * one, so that '_' still stands for one character) and the simple lower and
 * upper case mappings for lower() and upper(). */
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1
#include <pthread.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>
#include <unicode/uchar.h>

/* Code points beyond Unicode for what is not a character: a byte that is no
 * part of valid UTF-8 (kept as itself, equal only to the same byte) and the
 * two wildcards of a compiled pattern. */
#define RAW_BYTE 0x200000u
#define ANY_ONE 0x300000u
#define ANY_MANY 0x300001u

/* ICU's answers for the two-byte characters (Latin, Greek, Cyrillic,
 * Armenian, ...), which make up nearly all of the register's text, kept at
 * hand: LIKE asks for every character of every row. */
#define KEPT 0x800
static unsigned short kept_fold[KEPT], kept_lower[KEPT], kept_upper[KEPT];
static pthread_once_t kept_once = PTHREAD_ONCE_INIT;

static void keep_mappings(void)
{
    UChar32 c;
    for (c = 0; c < KEPT; c++) {
        kept_fold[c] = (unsigned short)u_foldCase(c, U_FOLD_CASE_DEFAULT);
        kept_lower[c] = (unsigned short)u_tolower(c);
        kept_upper[c] = (unsigned short)u_toupper(c);
    }
}

static unsigned fold(unsigned c)
{
    if (c < KEPT)
        return kept_fold[c];
    return c < RAW_BYTE ? (unsigned)u_foldCase((UChar32)c, U_FOLD_CASE_DEFAULT) : c;
}

static unsigned lower(unsigned c)
{
    if (c < KEPT)
        return kept_lower[c];
    return c < RAW_BYTE ? (unsigned)u_tolower((UChar32)c) : c;
}

static unsigned upper(unsigned c)
{
    if (c < KEPT)
        return kept_upper[c];
    return c < RAW_BYTE ? (unsigned)u_toupper((UChar32)c) : c;
}

/* Decodes one UTF-8 character before end; a byte that does not start a
 * well-formed sequence comes back as RAW_BYTE + the byte. */
static unsigned next_char(const unsigned char **p, const unsigned char *end)
{
    const unsigned char *s = *p;
    unsigned c = *s++;
    if (c >= 0x80) {
        int extra = c >= 0xF8 ? 0 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        unsigned v = c & (0x3F >> extra);
        int i;
        for (i = 0; i < extra && s < end && (*s & 0xC0) == 0x80; i++)
            v = (v << 6) | (*s++ & 0x3F);
        if (extra > 0 && i == extra && v <= 0x10FFFF) {
            c = v;
        } else {
            c = RAW_BYTE + c;
            s = *p + 1;
        }
    }
    *p = s;
    return c;
}

static int put_char(unsigned c, unsigned char *out)
{
    if (c >= RAW_BYTE) {
        out[0] = (unsigned char)(c - RAW_BYTE);
        return 1;
    }
    if (c < 0x80) {
        out[0] = (unsigned char)c;
        return 1;
    }
    if (c < 0x800) {
        out[0] = (unsigned char)(0xC0 | (c >> 6));
        out[1] = (unsigned char)(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = (unsigned char)(0xE0 | (c >> 12));
        out[1] = (unsigned char)(0x80 | ((c >> 6) & 0x3F));
        out[2] = (unsigned char)(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = (unsigned char)(0xF0 | (c >> 18));
    out[1] = (unsigned char)(0x80 | ((c >> 12) & 0x3F));
    out[2] = (unsigned char)(0x80 | ((c >> 6) & 0x3F));
    out[3] = (unsigned char)(0x80 | (c & 0x3F));
    return 4;
}

/* A LIKE pattern taken apart once per statement: folded characters and the
 * wildcards, runs of '%' as one. */
typedef struct {
    unsigned esc; /* the ESCAPE character it was read with, 0 for none */
    int n;
    unsigned cp[];
} Pattern;

static Pattern *compile(const unsigned char *pat, int bytes, unsigned esc)
{
    const unsigned char *end = pat + bytes;
    Pattern *p = sqlite3_malloc64(sizeof(Pattern) + sizeof(unsigned) * (sqlite3_uint64)(bytes + 1));
    if (!p)
        return 0;
    p->esc = esc;
    p->n = 0;
    while (pat < end) {
        unsigned c = next_char(&pat, end);
        if (esc && c == esc && pat < end) {
            p->cp[p->n++] = fold(next_char(&pat, end));
        } else if (c == '%') {
            if (p->n == 0 || p->cp[p->n - 1] != ANY_MANY)
                p->cp[p->n++] = ANY_MANY;
        } else if (c == '_') {
            p->cp[p->n++] = ANY_ONE;
        } else {
            p->cp[p->n++] = fold(c);
        }
    }
    return p;
}

/* Iterative matcher with a single backtrack point for '%', linear in
 * practice. */
static int like_match(const Pattern *pat, const unsigned char *s, const unsigned char *end)
{
    int p = 0, star_p = -1;
    const unsigned char *star_s = 0;
    for (;;) {
        if (p < pat->n) {
            unsigned pc = pat->cp[p];
            if (pc == ANY_MANY) {
                if (++p == pat->n)
                    return 1;
                star_p = p;
                star_s = s;
                continue;
            }
            if (s < end) {
                const unsigned char *t = s;
                unsigned sc = next_char(&t, end);
                if (pc == ANY_ONE || pc == sc || pc == fold(sc)) {
                    p++;
                    s = t;
                    continue;
                }
            }
        } else if (s >= end) {
            return 1;
        }
        if (star_p < 0 || star_s >= end)
            return 0;
        next_char(&star_s, end);
        p = star_p;
        s = star_s;
    }
}

/* like(pattern, text [, escape]): the pattern compiled once while it stays
 * the same, as it does over the rows of one statement. */
static void like_func(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const unsigned char *pat = sqlite3_value_text(argv[0]);
    const unsigned char *str = sqlite3_value_text(argv[1]);
    unsigned esc = 0;
    Pattern *compiled;
    int fresh = 0, matched;
    if (!pat || !str)
        return; /* NULL */
    if (argc == 3) {
        const unsigned char *e = sqlite3_value_text(argv[2]);
        const unsigned char *e_end;
        if (!e)
            return;
        e_end = e + sqlite3_value_bytes(argv[2]);
        if (e < e_end)
            esc = next_char(&e, e_end);
        if (e != e_end || !esc) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
    }
    compiled = sqlite3_get_auxdata(ctx, 0);
    if (!compiled || compiled->esc != esc) {
        compiled = compile(pat, sqlite3_value_bytes(argv[0]), esc);
        if (!compiled) {
            sqlite3_result_error_nomem(ctx);
            return;
        }
        fresh = 1;
    }
    matched = like_match(compiled, str, str + sqlite3_value_bytes(argv[1]));
    /* Last: SQLite may free it before this returns. */
    if (fresh)
        sqlite3_set_auxdata(ctx, 0, compiled, sqlite3_free);
    sqlite3_result_int(ctx, matched);
}

typedef unsigned (*CaseMap)(unsigned);
static const CaseMap to_lower = lower, to_upper = upper;

/* lower(text), upper(text): the mapping is the function's user data. */
static void case_func(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const unsigned char *s = sqlite3_value_text(argv[0]);
    const CaseMap map = *(const CaseMap *)sqlite3_user_data(ctx);
    const unsigned char *end;
    unsigned char *out, *o;
    sqlite3_uint64 bytes, room;
    (void)argc;
    if (!s)
        return;
    bytes = (sqlite3_uint64)sqlite3_value_bytes(argv[0]);
    end = s + bytes;
    /* A mapping changes a character's length by a byte at most; the
     * buffer grows should one ever need more. */
    room = bytes + bytes / 2 + 4;
    out = sqlite3_malloc64(room);
    if (!out) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    for (o = out; s < end;) {
        if ((sqlite3_uint64)(o - out) + 4 > room) {
            sqlite3_uint64 used = (sqlite3_uint64)(o - out);
            unsigned char *bigger = sqlite3_realloc64(out, room * 2);
            if (!bigger) {
                sqlite3_free(out);
                sqlite3_result_error_nomem(ctx);
                return;
            }
            out = bigger;
            o = out + used;
            room *= 2;
        }
        o += put_char(map(next_char(&s, end)), o);
    }
    sqlite3_result_text64(ctx, (const char *)out, (sqlite3_uint64)(o - out), sqlite3_free, SQLITE_UTF8);
}

/* toxbase_user(): the system account the process runs as, which the
   journal's triggers record as the user (SQLite itself has none). */
static char user_name[256];
static pthread_once_t user_once = PTHREAD_ONCE_INIT;

/* Looked up once: the password database is read by every call otherwise,
   once per journal row. */
static void find_user(void)
{
    const struct passwd *pw = getpwuid(geteuid());
    const char *name = pw && pw->pw_name && *pw->pw_name ? pw->pw_name : getenv("USER");
    if (!name || !*name)
        name = "неизвестно";
    size_t i = 0;
    for (; name[i] && i + 1 < sizeof user_name; ++i)
        user_name[i] = name[i];
    user_name[i] = 0;
}

static void user_func(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    (void)argc;
    (void)argv;
    pthread_once(&user_once, find_user);
    sqlite3_result_text(ctx, user_name, -1, SQLITE_STATIC);
}

#ifdef _WIN32
__declspec(dllexport)
#endif
    int sqlite3_tbunicode_init(sqlite3 *db, char **err, const sqlite3_api_routines *api)
{
    int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    int rc;
    (void)err;
    SQLITE_EXTENSION_INIT2(api);
    pthread_once(&kept_once, keep_mappings);
    rc = sqlite3_create_function(db, "like", 2, flags, 0, like_func, 0, 0);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function(db, "like", 3, flags, 0, like_func, 0, 0);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function(db, "lower", 1, flags, (void *)&to_lower, case_func, 0, 0);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function(db, "upper", 1, flags, (void *)&to_upper, case_func, 0, 0);
    /* Innocuous: the schema's triggers may call it whatever trusted_schema says. */
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function(db, "toxbase_user", 0, SQLITE_UTF8 | SQLITE_INNOCUOUS, 0, user_func, 0, 0);
    return rc;
}
