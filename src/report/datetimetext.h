#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace report
{

// The date-time items' text: the desk locale's short date, a blank and its long
// time without the zone. With omitMidnightTime a time of exactly 00:00:00 is
// left out, leaving the date alone.
QString dateTimeText(const QDateTime &moment, bool omitMidnightTime);

// dateTimeText() for the pages of one report: the default locale and its time
// format are read once, when it is made.
class DateTimeTexts
{
  public:
    DateTimeTexts();
    QString text(const QDateTime &moment, bool omitMidnightTime) const;

  private:
    QLocale m_locale;
    QString m_timeFormat;
};

} // namespace report
