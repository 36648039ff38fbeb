#include "textfold.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace
{
// ICU's folding of the two-byte characters (Latin, Greek, Cyrillic, ...),
// which make up nearly all of the register's text, kept at hand: a filter
// folds every character of every row. 0 marks one that folds to several
// characters (ß to ss) and is asked of ICU each time.
constexpr char32_t Kept = 0x800;

struct KeptFolds {
    char16_t fold[Kept];
    KeptFolds()
    {
        for (char32_t c = 0; c < Kept; ++c) {
            const UChar in[1] = {UChar(c)};
            UChar out[4];
            UErrorCode status = U_ZERO_ERROR;
            const int32_t n = u_strFoldCase(out, 4, in, 1, U_FOLD_CASE_DEFAULT, &status);
            fold[c] = U_SUCCESS(status) && n == 1 ? char16_t(out[0]) : char16_t(0);
        }
    }
};

const KeptFolds &keptFolds()
{
    static const KeptFolds folds;
    return folds;
}

void appendFoldedCodePoint(char32_t c, QString &out)
{
    UChar in[2];
    int32_t n = 0;
    U16_APPEND_UNSAFE(in, n, UChar32(c));
    UChar buf[8];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t m = u_strFoldCase(buf, 8, in, n, U_FOLD_CASE_DEFAULT, &status);
    if (U_SUCCESS(status) && m <= 8)
        out.append(reinterpret_cast<const QChar *>(buf), m);
    else
        out.append(reinterpret_cast<const QChar *>(in), n);
}
} // namespace

namespace textfold
{
QString folded(QStringView text)
{
    QString folded(text.size() + text.size() / 2 + 4, Qt::Uninitialized);
    for (;;) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = u_strFoldCase(reinterpret_cast<UChar *>(folded.data()), int32_t(folded.size()),
                                             reinterpret_cast<const UChar *>(text.data()),
                                             int32_t(text.size()), U_FOLD_CASE_DEFAULT, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            folded.resize(length);
            continue;
        }
        if (U_FAILURE(status))
            return text.toString().toCaseFolded();
        folded.truncate(length);
        return folded;
    }
}

void appendFoldedUtf8(QByteArrayView utf8, QString &out)
{
    const KeptFolds &k = keptFolds();
    const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
    const auto *end = p + utf8.size();
    while (p < end) {
        const unsigned b = *p;
        if (b < 0x80) {
            ++p;
            out.append(QChar(k.fold[b]));
            continue;
        }
        // One well-formed sequence, or one byte that is none (which Qt reads
        // as U+FFFD).
        const int extra = b >= 0xF0 && b < 0xF5 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : -1;
        char32_t c = extra == 3 ? (b & 0x07) : extra == 2 ? (b & 0x0F) : (b & 0x1F);
        int i = 1;
        for (; extra > 0 && i <= extra && p + i < end && (p[i] & 0xC0) == 0x80; ++i)
            c = (c << 6) | (p[i] & 0x3F);
        const bool ok = extra > 0 && i == extra + 1 &&
                        !(extra == 2 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) &&
                        !(extra == 3 && (c < 0x10000 || c > 0x10FFFF));
        if (!ok) {
            ++p;
            out.append(QChar(QChar::ReplacementCharacter));
            continue;
        }
        p += extra + 1;
        if (c < Kept && k.fold[c])
            out.append(QChar(k.fold[c]));
        else
            appendFoldedCodePoint(c, out);
    }
}
} // namespace textfold
