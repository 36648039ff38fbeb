#include "reportgenerator.h"

#include "datetimetext.h"
#include "reportrenderer.h"

#include <algorithm>
#include <cmath>

namespace report
{

namespace
{

// A number, a date or a time that lost its last digits would read as another
// value, so such an item is never cut: the system items, and any text without
// a letter in it.
bool keptWhole(const ReportItem &item, const QString &text)
{
    if (item.kind == ItemKind::DetailCount || item.kind == ItemKind::DateTime)
        return true;
    return std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetter(); });
}

} // namespace

ReportGenerator::ReportGenerator(const ReportDefinition &definition, ReportCursor *master)
    : m_def(definition), m_master(master), m_clock([] { return QDateTime::currentDateTime(); })
{
}

ReportPages ReportGenerator::generate()
{
    m_pages = ReportPages{};
    m_pages.setup = m_def.page;
    m_pageOpen = false;
    m_headerOnNewPages = false;
    m_lastPageSize = 0;
    // Nothing a cursor kept from a walk that did not end (the locale may
    // have changed since).
    walkDone();
    m_measures = std::make_unique<TextMeasures>();
    m_dateTimes = std::make_unique<DateTimeTexts>();

    const ReportBand *title = m_def.band(BandKind::Title);
    const ReportBand *header = m_def.band(BandKind::ColumnHeader);
    const ReportBand *detail = m_def.band(BandKind::Detail);
    const ReportBand *summary = m_def.band(BandKind::Summary);

    if (m_master)
        m_master->first();
    const bool hasRows = m_master && m_master->active() && m_master->rowCount() > 0;
    if (hasRows) {
        startPage();
        printBand(title, Values::FromRow, m_master);
        printBand(header, Values::FromRow, m_master);
        m_headerOnNewPages = header != nullptr;
        const int total = m_master->rowCount();
        int done = 0;
        while (!m_master->eof()) {
            printDetail(detail, Values::FromRow);
            m_master->next();
            if (m_progress)
                m_progress(++done, total);
        }
        printBand(summary, Values::FromRow, m_master);
    } else if (m_def.printIfEmpty) {
        startPage();
        printBand(title, Values::FromRow, m_master);
        printDetail(detail, Values::Blank);
        printBand(summary, Values::FromRow, m_master);
    }
    if (m_pageOpen)
        endPage();
    walkDone();
    m_pages.pages.shrink_to_fit();
    m_measures.reset();
    m_dateTimes.reset();
    return std::move(m_pages);
}

void ReportGenerator::walkDone()
{
    if (m_master)
        m_master->walkDone();
    for (ReportCursor *cursor : std::as_const(m_subCursors))
        if (cursor)
            cursor->walkDone();
}

void ReportGenerator::startPage()
{
    m_page = ReportPage{};
    // Pages mostly hold as many primitives as the one before.
    m_page.primitives.reserve(m_lastPageSize);
    m_page.size = QSizeF(m_def.page.width(), m_def.page.height());
    m_pageOpen = true;
    m_y = qRound(m_def.page.marginTop);
    if (m_headerOnNewPages && !m_pages.pages.empty())
        if (const ReportBand *header = m_def.band(BandKind::ColumnHeader))
            placeBand(*header, Values::FromRow, m_master);
    m_freshPage = true;
}

void ReportGenerator::endPage()
{
    for (const ReportItem &item : m_def.pageItems)
        placeItem(item, 0, 0, m_def.page.width() - m_def.page.marginRight, Values::FromRow, m_master);
    // A report holds thousands of pages: none keeps room it does not use.
    m_page.primitives.shrink_to_fit();
    m_lastPageSize = m_page.primitives.size();
    m_pages.pages.push_back(std::move(m_page));
    m_pageOpen = false;
}

void ReportGenerator::printDetail(const ReportBand *detail, Values values)
{
    printBand(detail, values, m_master);
    for (const ReportBand &sub : m_def.bands) {
        if (sub.kind != BandKind::SubDetail)
            continue;
        ReportCursor *cursor = m_subCursors.value(sub.name);
        if (cursor)
            cursor->first();
        if (values == Values::FromRow && cursor && cursor->active() && cursor->rowCount() > 0) {
            while (!cursor->eof()) {
                printBand(&sub, Values::FromRow, cursor);
                cursor->next();
            }
        } else {
            // No rows under this master row: the band once, its fields blank.
            printBand(&sub, Values::Blank, cursor);
        }
    }
}

void ReportGenerator::printBand(const ReportBand *band, Values values, ReportCursor *cursor)
{
    if (!band)
        return;
    const int bottom = qRound(m_def.page.height() - m_def.page.marginBottom);
    // A band taller than a whole page goes on a fresh page anyway rather than
    // breaking for ever.
    if (m_y + qRound(band->height) > bottom && !m_freshPage) {
        endPage();
        startPage();
    }
    placeBand(*band, values, cursor);
    m_freshPage = false;
}

void ReportGenerator::placeBand(const ReportBand &band, Values values, ReportCursor *cursor)
{
    const int height = qRound(band.height);
    const double left = m_def.page.marginLeft;
    const double width = m_def.page.bandWidth();
    Primitive fill;
    fill.kind = Primitive::Kind::Fill;
    fill.rect = QRectF(qRound(left), m_y, qRound(width), height);
    fill.colour = band.colour;
    fill.name = band.name;
    m_page.primitives.push_back(std::move(fill));
    for (const ReportItem &item : band.items)
        placeItem(item, left, m_y, left + width, values, cursor);
    m_y += height;
}

void ReportGenerator::placeItem(const ReportItem &item, double originX, int originY, double rightEdge,
                                Values values, ReportCursor *cursor)
{
    std::optional<QString> text = itemText(item, values, cursor);
    if (!text || text->isEmpty())
        return;
    Primitive p;
    p.kind = Primitive::Kind::Text;
    p.name = item.name;
    p.text = std::move(*text);
    p.font = item.font ? *item.font : m_def.font;
    p.alignment = item.alignment;
    p.wordWrap = item.wordWrap;
    p.whiteBackground = item.whiteBackground;
    double x = qRound(originX) + qRound(item.left);
    const int y = originY + qRound(item.top);
    const bool whole = keptWhole(item, p.text);
    QSizeF size;
    if (item.autoSize) {
        size = m_measures->measure(p.text, p.font);
        if (item.wordWrap && !whole && x + size.width() > rightEdge)
            size = m_measures->measure(p.text, p.font, true, qMax(1.0, rightEdge - x));
    } else {
        size = QSizeF(item.width, m_measures->measure(p.text, p.font, item.wordWrap, item.width).height());
        const double needed = whole ? m_measures->measure(p.text, p.font).width() : 0;
        if (needed > item.width) {
            // Wider than designed: it grows away from the side it is aligned to.
            const double extra = needed - item.width;
            if (item.alignment & Qt::AlignRight)
                x -= extra;
            else if (item.alignment & Qt::AlignHCenter)
                x -= extra / 2;
            size.setWidth(needed);
        }
    }
    if (x + size.width() > rightEdge) {
        if (whole) {
            // Runs on into the margin; only what would leave the paper moves
            // left, as far as it needs.
            const double paper = m_def.page.width();
            if (x + size.width() > paper)
                x = qMax(0.0, std::floor(paper - size.width()));
            size.setWidth(qMin(size.width(), paper - x));
        } else {
            // A band holds its items: what would run past its right edge (the
            // right margin) is cut there rather than running off the paper.
            size.setWidth(qMax(0.0, rightEdge - x));
        }
    }
    p.rect = QRectF(x, y, size.width(), size.height());
    m_page.primitives.push_back(std::move(p));
}

std::optional<QString> ReportGenerator::itemText(const ReportItem &item, Values values, ReportCursor *cursor)
{
    switch (item.kind) {
    case ItemKind::Text:
        return item.text;
    case ItemKind::Field:
        if (values == Values::Blank || !cursor)
            return std::nullopt;
        return cursor->displayText(item.text);
    case ItemKind::DateTime:
        return m_dateTimes->text(m_clock(), item.omitMidnightTime);
    case ItemKind::DetailCount:
        return QString::number(m_master ? m_master->rowCount() : 0);
    }
    return std::nullopt;
}

} // namespace report
