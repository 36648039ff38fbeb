#include "fieldvalidator.h"

#include <QLocale>

namespace
{
bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool acceptsInteger(const QString &t)
{
    for (qsizetype i = 0; i < t.size(); ++i)
        if (!isAsciiDigit(t[i]) && !(i == 0 && t[i] == u'-'))
            return false;
    return true;
}

bool acceptsFloat(const QString &t)
{
    const QString point = QLocale().decimalPoint();
    bool seenPoint = false, seenExponent = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (isAsciiDigit(c))
            continue;
        if (c == u'-') {
            // A sign leads the number or its exponent.
            if (i == 0 || t[i - 1] == u'e' || t[i - 1] == u'E')
                continue;
            return false;
        }
        if (c == u'e' || c == u'E') {
            if (seenExponent)
                return false;
            seenExponent = true;
            continue;
        }
        if (c == u'.' || (point.size() == 1 && c == point[0])) {
            if (seenPoint || seenExponent)
                return false;
            seenPoint = true;
            continue;
        }
        return false;
    }
    return true;
}

// The separators of the locale's short date and long time formats, with the
// usual ones that parsing accepts in any locale.
QString dateCharacters()
{
    const QLocale l;
    QString chars = QStringLiteral("./:- ");
    const QString formats = l.dateFormat(QLocale::ShortFormat) + l.timeFormat(QLocale::LongFormat);
    bool quoted = false;
    for (QChar c : formats) {
        if (c == u'\'') {
            quoted = !quoted;
            continue;
        }
        // Quoted text is typed as it stands; letters outside quotes are fields.
        if ((quoted || !c.isLetterOrNumber()) && !chars.contains(c))
            chars += c;
    }
    // A locale that spells months out, or keeps a twelve-hour clock, must
    // still be able to type the dates it shows.
    QString words;
    if (l.dateFormat(QLocale::ShortFormat).contains(QLatin1String("MMM")))
        for (int m = 1; m <= 12; ++m)
            words += l.monthName(m, QLocale::ShortFormat) + l.monthName(m, QLocale::LongFormat);
    if (l.timeFormat(QLocale::LongFormat).contains(u'a', Qt::CaseInsensitive))
        words += l.amText() + l.pmText();
    for (QChar c : words.toLower() + words.toUpper())
        if (!chars.contains(c))
            chars += c;
    return chars;
}

bool acceptsDate(const QString &t)
{
    const QString chars = dateCharacters();
    for (QChar c : t)
        if (!isAsciiDigit(c) && !chars.contains(c))
            return false;
    return true;
}
} // namespace

FieldValidator::FieldValidator(FieldKind kind, QObject *parent) : QValidator(parent), m_kind(kind) {}

bool FieldValidator::accepts(const QString &text, FieldKind kind)
{
    switch (kind) {
    case FieldKind::Integer:
        return acceptsInteger(text);
    case FieldKind::Float:
        return acceptsFloat(text);
    case FieldKind::Date:
    case FieldKind::DateTime:
        return acceptsDate(text);
    case FieldKind::Text:
    case FieldKind::Bool:
        break;
    }
    return true;
}

QValidator::State FieldValidator::validate(QString &input, int &) const
{
    return accepts(input, m_kind) ? Acceptable : Invalid;
}
