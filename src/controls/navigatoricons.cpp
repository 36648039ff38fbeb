/*
 * Draws the navigator's button glyphs as vectors, so one description serves every size. An icon
 * holds an engine that remembers its button; when Qt asks for a pixmap or paints directly, the
 * engine calls the free paint function, which picks a colour, centres a square in the given
 * rectangle and draws through a canvas measured in sixteenths of that square. Nothing is cached
 * here: each request draws afresh.
 */
#include "navigatoricons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>

namespace NavigatorIcons
{
namespace
{
using B = DBNavigator::Button;

QColor colorOf(B b, bool enabled)
{
    // Disabled wins over the button's own colour, so every greyed glyph looks alike.
    if (!enabled)
        return QColor(0xa0, 0xa0, 0xa0);
    switch (b) {
    case B::Insert:
    case B::Post:
        return QColor(0x1e, 0x7e, 0x3e);
    case B::Delete:
    case B::Cancel:
        return QColor(0xb7, 0x2a, 0x1f);
    case B::Edit:
        return QColor(0x9a, 0x5b, 0x00);
    default:
        return QColor(0x1f, 0x4e, 0x8c);
    }
}

// Glyphs are laid out on a 16-unit grid; bars are snapped to whole pixels so
// their edges stay sharp at every size.
class Canvas
{
  public:
    // The width alone sets the unit for both axes, so the rectangle must be square: 24 pixels make
    // a unit of 1.5.
    Canvas(QPainter *p, const QRect &r, QColor c) : m_p(p), m_r(r), m_u(r.width() / 16.0), m_c(c) {}

    double u() const { return m_u; }
    QPointF pt(double x, double y) const { return QPointF(m_r.left() + x * m_u, m_r.top() + y * m_u); }
    void bar(double x0, double y0, double x1, double y1) const
    {
        const QPoint a(m_r.left() + qRound(x0 * m_u), m_r.top() + qRound(y0 * m_u));
        // The far edge lies at least one pixel past the near one, so a thin bar never vanishes at
        // a small size. At 16 pixels, 2.5 to 4.5 rounds to 3 to 5, two pixels wide.
        const QPoint b(m_r.left() + qMax(qRound(x1 * m_u), qRound(x0 * m_u) + 1),
                       m_r.top() + qMax(qRound(y1 * m_u), qRound(y0 * m_u) + 1));
        // QRect counts its bottom right corner as inside, hence one pixel less each way.
        m_p->fillRect(QRect(a, b - QPoint(1, 1)), m_c);
    }
    void polygon(std::initializer_list<QPointF> units) const
    {
        QPolygonF poly;
        for (const QPointF &q : units)
            poly << pt(q.x(), q.y());
        m_p->setPen(Qt::NoPen);
        m_p->setBrush(m_c);
        m_p->drawPolygon(poly);
    }
    void stroke(const QPainterPath &path, double width) const
    {
        m_p->setBrush(Qt::NoBrush);
        m_p->setPen(QPen(m_c, width * m_u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        m_p->drawPath(path);
    }

  private:
    QPainter *m_p;
    QRect m_r;
    double m_u;
    QColor m_c;
};

} // namespace

void paint(QPainter *p, const QRect &rect, DBNavigator::Button b, bool enabled)
{
    const int side = qMin(rect.width(), rect.height());
    // A 24 by 16 rectangle gives a 16 pixel square moved 4 pixels right.
    const QRect r(rect.left() + (rect.width() - side) / 2, rect.top() + (rect.height() - side) / 2, side,
                  side);
    const QColor color = colorOf(b, enabled);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const Canvas c(p, r, color);
    switch (b) {
    case B::First:
        c.bar(2.5, 3, 4.5, 13);
        c.polygon({{13, 3}, {13, 13}, {5.5, 8}});
        break;
    case B::Prior:
        c.polygon({{11.5, 3}, {11.5, 13}, {4, 8}});
        break;
    case B::Next:
        c.polygon({{4.5, 3}, {4.5, 13}, {12, 8}});
        break;
    case B::Last:
        c.polygon({{3, 3}, {3, 13}, {10.5, 8}});
        c.bar(11.5, 3, 13.5, 13);
        break;
    case B::Insert:
        c.bar(2.5, 7, 13.5, 9);
        c.bar(7, 2.5, 9, 13.5);
        break;
    case B::Delete:
        c.bar(2.5, 7, 13.5, 9);
        break;
    case B::Edit:
        // A pencil lying from the lower left to the upper right.
        c.polygon({{4.2, 9.8}, {10.6, 3.4}, {12.6, 5.4}, {6.2, 11.8}});
        c.polygon({{3.6, 10.6}, {5.4, 12.4}, {2.6, 13.4}});
        break;
    case B::Post: {
        QPainterPath tick;
        tick.moveTo(c.pt(3, 8.5));
        tick.lineTo(c.pt(6.5, 12));
        tick.lineTo(c.pt(13, 4.5));
        c.stroke(tick, 2.2);
        break;
    }
    case B::Cancel: {
        QPainterPath cross;
        cross.moveTo(c.pt(4, 4));
        cross.lineTo(c.pt(12, 12));
        cross.moveTo(c.pt(12, 4));
        cross.lineTo(c.pt(4, 12));
        c.stroke(cross, 2.2);
        break;
    }
    case B::Refresh: {
        const QPointF centre = c.pt(8, 8.5);
        const double rad = 4.6 * c.u();
        const QRectF box(centre.x() - rad, centre.y() - rad, 2 * rad, 2 * rad);
        // From just left of the top, round by the left and the bottom, to 370, that is 10 degrees:
        // the gap is at the upper right.
        const double start = 100, span = 270; // degrees, counter-clockwise
        QPainterPath arc;
        arc.arcMoveTo(box, start);
        arc.arcTo(box, start, span);
        c.stroke(arc, 1.9);
        // The head points on along the arc from its end.
        const double a = qDegreesToRadians(start + span);
        const QPointF end(centre.x() + rad * qCos(a), centre.y() - rad * qSin(a));
        // The direction of travel at the arc's end; the sines are negated because y grows
        // downwards on screen while the angles run counter-clockwise.
        const QPointF along(-qSin(a), -qCos(a));
        const QPointF out(qCos(a), -qSin(a));
        const double h = 3.0 * c.u();
        p->setPen(Qt::NoPen);
        p->setBrush(color);
        // The tip lies three units ahead of the arc's end, the base reaches three units to either
        // side of it.
        p->drawPolygon(QPolygonF{end + along * h, end + out * h, end - out * h});
        break;
    }
    }
    p->restore();
}

namespace
{
class GlyphEngine : public QIconEngine
{
  public:
    explicit GlyphEngine(B b) : m_button(b) {}
    void paint(QPainter *p, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        // Qualified, because the member of the same name hides the free function. Only the
        // disabled mode changes the drawing.
        NavigatorIcons::paint(p, rect, m_button, mode != QIcon::Disabled);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        // A new pixmap's contents are undefined until filled.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // Asked for in device pixels already.
        QPixmap pm = pixmap(size, mode, state);
        // Set after drawing, so the glyph fills the real pixels: 32 of them at scale 2 show as 16.
        pm.setDevicePixelRatio(scale);
        return pm;
    }
    QIconEngine *clone() const override { return new GlyphEngine(m_button); }
    QString key() const override { return QStringLiteral("toxbase.navigator"); }

  private:
    B m_button;
};
} // namespace

QIcon icon(DBNavigator::Button b)
{
    // The QIcon takes ownership of the engine.
    return QIcon(new GlyphEngine(b));
}
} // namespace NavigatorIcons
