/* SQLite extension loaded by the toxbase data source: a LIKE that folds the
 * case of Cyrillic (and Latin-1, Greek) letters as well as ASCII, so that
 * "алкоголь" finds "Алкоголь этиловый". Also lower()/upper() with the same
 * folding. SQLite's own LIKE folds ASCII only. */
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1
#include <string.h>

static unsigned fold(unsigned c)
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 32;
    if (c >= 0x410 && c <= 0x42F) /* А..Я */
        return c + 32;
    if (c >= 0x400 && c <= 0x40F) /* Ѐ..Џ, Ё among them */
        return c + 80;
    if (c >= 0x460 && c <= 0x4FF && !(c >= 0x482 && c <= 0x489) && (c & 1) == 0)
        return c + 1; /* paired historic and national Cyrillic letters */
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) /* Greek capitals */
        return c + 32;
    return c;
}

static unsigned upcase(unsigned c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') ? c - 32 : c;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return c - 32;
    if (c >= 0x430 && c <= 0x44F)
        return c - 32;
    if (c >= 0x450 && c <= 0x45F)
        return c - 80;
    if (c >= 0x461 && c <= 0x4FF && !(c >= 0x482 && c <= 0x489) && (c & 1) == 1)
        return c - 1;
    if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2)
        return c - 32;
    return c;
}

/* Decodes one UTF-8 character; malformed bytes are taken one by one. */
static unsigned next_char(const unsigned char **p)
{
    const unsigned char *s = *p;
    unsigned c = *s++;
    if (c >= 0xC0) {
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
        unsigned v = c & (0x3F >> extra);
        int i;
        for (i = 0; i < extra && (*s & 0xC0) == 0x80; i++)
            v = (v << 6) | (*s++ & 0x3F);
        if (i == extra)
            c = v;
        else
            s = *p + 1;
    }
    *p = s;
    return c;
}

static int put_char(unsigned c, char *out)
{
    if (c < 0x80) { out[0] = (char)c; return 1; }
    if (c < 0x800) { out[0] = (char)(0xC0 | (c >> 6)); out[1] = (char)(0x80 | (c & 0x3F)); return 2; }
    if (c < 0x10000) {
        out[0] = (char)(0xE0 | (c >> 12)); out[1] = (char)(0x80 | ((c >> 6) & 0x3F));
        out[2] = (char)(0x80 | (c & 0x3F)); return 3;
    }
    out[0] = (char)(0xF0 | (c >> 18)); out[1] = (char)(0x80 | ((c >> 12) & 0x3F));
    out[2] = (char)(0x80 | ((c >> 6) & 0x3F)); out[3] = (char)(0x80 | (c & 0x3F)); return 4;
}

/* Iterative matcher with single backtrack point for '%', linear in practice. */
static int like_match(const unsigned char *pat, const unsigned char *str, unsigned esc)
{
    const unsigned char *star_p = 0, *star_s = 0;
    for (;;) {
        if (*pat) {
            const unsigned char *p = pat;
            unsigned pc = next_char(&p);
            if (pc == '%' && !(esc && pc == esc)) {
                while (*p == '%')
                    p++;
                star_p = p;
                star_s = str;
                pat = p;
                continue;
            }
            if (*str) {
                const unsigned char *s = str;
                unsigned sc = next_char(&s);
                int escaped = 0;
                if (esc && pc == esc && *p) {
                    pc = next_char(&p);
                    escaped = 1;
                }
                if ((pc == '_' && !escaped) || fold(pc) == fold(sc)) {
                    pat = p;
                    str = s;
                    continue;
                }
            }
        } else if (!*str) {
            return 1;
        }
        if (!star_p || !*star_s)
            return 0;
        next_char(&star_s);
        pat = star_p;
        str = star_s;
    }
}

static void like_func(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const unsigned char *pat = sqlite3_value_text(argv[0]);
    const unsigned char *str = sqlite3_value_text(argv[1]);
    unsigned esc = 0;
    if (!pat || !str)
        return; /* NULL */
    if (argc == 3) {
        const unsigned char *e = sqlite3_value_text(argv[2]);
        if (!e)
            return;
        esc = next_char(&e);
        if (*e) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
    }
    sqlite3_result_int(ctx, like_match(pat, str, esc));
}

static void case_func(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const unsigned char *s = sqlite3_value_text(argv[0]);
    int upper = *(int *)sqlite3_user_data(ctx);
    char *out, *o;
    (void)argc;
    if (!s)
        return;
    out = sqlite3_malloc((int)strlen((const char *)s) * 2 + 1);
    if (!out) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    for (o = out; *s;) {
        unsigned c = next_char(&s);
        o += put_char(upper ? upcase(c) : fold(c), o);
    }
    sqlite3_result_text(ctx, out, (int)(o - out), sqlite3_free);
}

static int up_flag = 1, low_flag = 0;

#ifdef _WIN32
__declspec(dllexport)
#endif
int sqlite3_tbunicode_init(sqlite3 *db, char **err, const sqlite3_api_routines *api)
{
    int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    int rc;
    (void)err;
    SQLITE_EXTENSION_INIT2(api);
    rc = sqlite3_create_function(db, "like", 2, flags, 0, like_func, 0, 0);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function(db, "like", 3, flags, 0, like_func, 0, 0);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function(db, "lower", 1, flags, &low_flag, case_func, 0, 0);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function(db, "upper", 1, flags, &up_flag, case_func, 0, 0);
    return rc;
}
