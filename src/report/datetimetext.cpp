#include "datetimetext.h"

#include <QLocale>
#include <QRegularExpression>

namespace report
{

QString dateTimeText(const QDateTime &moment, bool omitMidnightTime)
{
    const QLocale l = QLocale::system();
    QString text = l.toString(moment.date(), QLocale::ShortFormat);
    if (omitMidnightTime && moment.time() == QTime(0, 0))
        return text;
    // The zone ("t") is no part of a desk clock's long time.
    QString timeFormat = l.timeFormat(QLocale::LongFormat);
    static const QRegularExpression zone(QStringLiteral("\\s*t+"));
    timeFormat.remove(zone);
    return text + u' ' + l.toString(moment.time(), timeFormat.trimmed());
}

} // namespace report
