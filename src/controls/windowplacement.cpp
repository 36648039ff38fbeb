#include "windowplacement.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace WindowPlacement
{

namespace
{

const char *const PlacerName = "WindowPlacer";

// Before a window manager has framed a window nobody knows its frame; this
// covers the title bars of the common desktops.
constexpr QMargins GuessedFrame(4, 32, 4, 4);

QMargins marginsOf(const QWidget *w)
{
    const QRect f = w->frameGeometry();
    const QRect g = w->geometry();
    return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
}

bool isFramedWindow(const QWidget *w)
{
    const Qt::WindowType type = w->windowType();
    return (type == Qt::Window || type == Qt::Dialog) && !w->testAttribute(Qt::WA_DontShowOnScreen);
}

// The visible window holding the application's menu bar, which a new window
// should leave free.
const QWidget *mainMenuWindow(const QWidget *except)
{
    for (const QWidget *w : QApplication::topLevelWidgets()) {
        const auto *main = qobject_cast<const QMainWindow *>(w);
        if (main && main != except && main->isVisible() && main->menuWidget() &&
            main->menuWidget()->isVisible())
            return main;
    }
    return nullptr;
}

// The frame the window manager puts around a top-level window: the window's
// own once it has been framed, else that of another window on the screen,
// else a guess.
QMargins frameMargins(const QWidget *window)
{
    const QMargins own = marginsOf(window);
    if (!own.isNull())
        return own;
    for (const QWidget *w : QApplication::topLevelWidgets()) {
        if (w == window || !w->isVisible() || !isFramedWindow(w) ||
            w->windowFlags().testFlag(Qt::FramelessWindowHint))
            continue;
        const QMargins other = marginsOf(w);
        if (!other.isNull())
            return other;
    }
    return GuessedFrame;
}

// The screen area a window may use: its screen less task bars and docks,
// the main window's screen once that is up.
QRect freeArea(const QWidget *window)
{
    const QWidget *main = mainMenuWindow(window);
    const QScreen *screen = main ? main->screen() : window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// The cascade of the windows placed so far: the step the next one takes.
int nextStep = 0;

// Where a window goes: its size and its frame on the screen.
struct Target {
    QSize size;
    QRect frame;
    bool fits = true; // a cascaded one fits at its step unmoved
};

// Some window managers take the place asked for as that of the frame,
// others as that of the window inside it: the frame then lies further right
// and down by its left and top edges. The area a frame is placed in keeps
// that much room at the right and the bottom, so either way it is on the screen.
QRect safeArea(const QRect &area, const QMargins &frame)
{
    return area.adjusted(0, 0, -frame.left(), -frame.top());
}

QRect clampedInto(QRect r, const QRect &area)
{
    r.moveRight(qMin(r.right(), area.right()));
    r.moveBottom(qMin(r.bottom(), area.bottom()));
    r.moveLeft(qMax(r.left(), area.left()));
    r.moveTop(qMax(r.top(), area.top()));
    return r;
}

Target target(const QWidget *window, Place place, const QMargins &frame, int step)
{
    const QRect area = freeArea(window);
    const QRect safe = safeArea(area, frame);
    // The size it was designed at, never smaller than its controls need, and
    // never larger than the screen.
    const QSize wanted =
        window->size().expandedTo(window->minimumSizeHint()).expandedTo(window->minimumSize());
    Target t;
    t.size = wanted.boundedTo(safe.size().shrunkBy(frame)).boundedTo(window->maximumSize());
    const QSize frameSize = t.size.grownBy(frame);
    if (place == Place::Centred) {
        t.frame = clampedInto(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, frameSize, area), safe);
        return t;
    }
    QPoint origin = area.topLeft();
    if (const QWidget *main = mainMenuWindow(window)) {
        const QWidget *bar = static_cast<const QMainWindow *>(main)->menuWidget();
        origin = QPoint(main->frameGeometry().left(), bar->mapToGlobal(QPoint(0, bar->height())).y());
    }
    const int offset = step * qMax(24, frame.top());
    t.frame = QRect(origin + QPoint(offset, offset), frameSize);
    t.fits = safe.contains(t.frame);
    // What does not fit even so moves up and left as far as it must.
    t.frame = clampedInto(t.frame, safe);
    return t;
}

// Places its window at the first show, which comes before the window is
// mapped, so the window manager sees the place from the start. Once the
// window is framed, a frame larger than foreseen is brought back on the screen.
class Placer : public QObject
{
  public:
    Placer(QWidget *window, Place place) : QObject(window), m_place(place)
    {
        setObjectName(QLatin1String(PlacerName));
        window->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != parent())
            return false;
        auto *window = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::Show && !m_placed)
            placeFirst(window);
        else if (m_placed && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
            putRight(window);
        return false;
    }

  private:
    void placeFirst(QWidget *window)
    {
        m_placed = true;
        const QMargins margins = frameMargins(window);
        if (m_place == Place::Cascaded) {
            // The cascade starts again where the next step would leave the screen.
            m_step = target(window, m_place, margins, nextStep).fits ? nextStep : 0;
            nextStep = m_step + 1;
        }
        const Target t = target(window, m_place, margins, m_step);
        // A maximised or full-screen window fills the screen anyway; this is
        // where it goes back to, set while it is a plain window for a moment.
        const Qt::WindowStates state = window->windowState();
        if (state != Qt::WindowNoState)
            window->setWindowState(Qt::WindowNoState);
        window->setGeometry(t.frame.marginsRemoved(margins));
        if (state != Qt::WindowNoState)
            window->setWindowState(state);
    }

    void putRight(QWidget *window)
    {
        if (marginsOf(window).isNull() || window->windowState() != Qt::WindowNoState)
            return; // not framed yet
        window->removeEventFilter(this);
        // A frame larger than foreseen may reach past the screen's edge.
        const QRect area = freeArea(window);
        const QRect frame = window->frameGeometry();
        if (area.contains(frame))
            return;
        const QRect inside = clampedInto(QRect(frame.topLeft(), frame.size().boundedTo(area.size())), area);
        window->resize(window->size() - (frame.size() - inside.size()));
        window->move(inside.topLeft()); // a window's position is that of its frame
    }

    Place m_place;
    bool m_placed = false;
    int m_step = 0;
};

} // namespace

void manage(QWidget *window, Place place)
{
    // Once for each window: a place chosen first stays.
    if (!window->findChild<Placer *>(QLatin1String(PlacerName), Qt::FindDirectChildrenOnly))
        new Placer(window, place);
}

} // namespace WindowPlacement
