#pragma once

#include "datetimetext.h"
#include "reportcursor.h"
#include "reportdefinition.h"
#include "reportpage.h"
#include "reportrenderer.h"

#include <QDateTime>
#include <QHash>
#include <functional>
#include <memory>

namespace report
{

// Lays a report out into pages by the engine's algorithm: title, column
// header, one detail band per row of the master cursor (each followed by its
// sub-detail bands), summary; a new page when a band does not fit above the
// bottom margin, the column header again at the top of every later page, and
// the page items drawn as each page ends. An item is cut at its band's right
// edge, except a number, date or time, which runs on into the margin (moved
// left if it would leave the paper). It moves the cursors it walks and
// leaves them where the walk ended.
class ReportGenerator
{
  public:
    using Clock = std::function<QDateTime()>;
    // After each master row: rows done so far and the row count.
    using Progress = std::function<void(int done, int total)>;

    ReportGenerator(const ReportDefinition &definition, ReportCursor *master);

    // The cursor a sub-detail band walks, by the band's name.
    void setSubDetailCursor(const QString &band, ReportCursor *cursor) { m_subCursors.insert(band, cursor); }
    void setClock(Clock clock) { m_clock = std::move(clock); }
    void setProgress(Progress progress) { m_progress = std::move(progress); }

    ReportPages generate();

  private:
    enum class Values { FromRow, Blank };

    void walkDone();
    void startPage();
    void endPage();
    void printBand(const ReportBand *band, Values values, ReportCursor *cursor);
    void placeBand(const ReportBand &band, Values values, ReportCursor *cursor);
    void printDetail(const ReportBand *detail, Values values);
    void placeItem(const ReportItem &item, double originX, int originY, double rightEdge, Values values,
                   ReportCursor *cursor);
    std::optional<QString> itemText(const ReportItem &item, Values values, ReportCursor *cursor);

    const ReportDefinition &m_def;
    ReportCursor *m_master;
    QHash<QString, ReportCursor *> m_subCursors;
    Clock m_clock;
    Progress m_progress;

    // One run's state.
    ReportPages m_pages;
    ReportPage m_page;
    bool m_pageOpen = false;
    bool m_freshPage = false; // nothing but a repeated column header on it yet
    bool m_headerOnNewPages = false;
    int m_y = 0;
    size_t m_lastPageSize = 0;
    // Made anew for every run, as fonts and the locale may change between
    // runs; dropped when it ends.
    std::unique_ptr<TextMeasures> m_measures;
    std::unique_ptr<DateTimeTexts> m_dateTimes;
};

} // namespace report
