/*
 * Turns clicks and keys into dataset operations and keeps the buttons' enabled states in step with
 * the dataset. Clicks and key presses meet in trigger, which runs the operation under Guard and
 * asks for an update; the dataset's signals ask for the same update, and updateButtons then sets
 * the states, the focus policy and the mark. The mark is the index of the button the keyboard
 * presses, drawn only while the navigator has the focus. Names, hints and buttons are all indexed
 * by the Button value, so their orders must agree.
 */
#include "dbnavigator.h"

#include "confirmdelete.h"
#include "datalink.h"
#include "guard.h"
#include "navigatoricons.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QStyleOptionToolButton>
#include <QToolButton>

namespace
{
const char *const ObjectNames[DBNavigator::ButtonCount] = {"First",  "Prior", "Next", "Last",   "Insert",
                                                           "Delete", "Edit",  "Post", "Cancel", "Refresh"};
} // namespace

// A navigator button that can carry the keyboard's mark: drawn raised, with
// the style's focus frame, as if it had the focus itself.
class DBNavigator::ButtonWidget : public QToolButton
{
  public:
    using QToolButton::QToolButton;

    void setMarked(bool marked)
    {
        // showMark calls this for every button each time, so an unchanged one is not repainted.
        if (marked == m_marked)
            return;
        m_marked = marked;
        update();
    }

  protected:
    void initStyleOption(QStyleOptionToolButton *option) const override
    {
        QToolButton::initStyleOption(option);
        // An auto-raise button is drawn flat until the pointer is over it, so the focus state is
        // joined by the two that make it look raised.
        if (m_marked)
            option->state |= QStyle::State_HasFocus | QStyle::State_MouseOver | QStyle::State_Raised;
    }

  private:
    bool m_marked = false;
};

DBNavigator::DBNavigator(QWidget *parent) : QWidget(parent), m_link(new DataLink(this))
{
    setAccessibleDescription(
        QStringLiteral("Стрелки влево и вправо выбирают кнопку, пробел или Enter нажимают её"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    for (int i = 0; i < ButtonCount; ++i) {
        const auto b = Button(i);
        auto *tb = new ButtonWidget(this);
        tb->setObjectName(QString::fromLatin1(ObjectNames[i]));
        tb->setIcon(NavigatorIcons::icon(b));
        tb->setIconSize(QSize(20, 20));
        tb->setFixedSize(28, 28);
        tb->setAutoRaise(true);
        // A click must leave the focus in the editor, which then hands its
        // text over when the dataset posts. The keyboard reaches the buttons
        // through the navigator's own focus.
        tb->setFocusPolicy(Qt::NoFocus);
        // Marked before the operation runs, while the button is still enabled, since setMark
        // ignores a disabled one. If the operation disables it, settleMark looks for a neighbour
        // of the button clicked.
        connect(tb, &QToolButton::clicked, this, [this, i, b] {
            setMark(i);
            trigger(b);
        });
        m_buttons[i] = tb;
        row->addWidget(tb);
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    auto changed = [this] { m_link->requestUpdate(); };
    connect(m_link, &DataLink::datasetSwitched, this, [this] {
        updateName();
        m_link->requestUpdate();
    });
    connect(m_link, &DataLink::rowsReset, this, changed);
    connect(m_link, &DataLink::rowInserted, this, changed);
    connect(m_link, &DataLink::rowsAppended, this, changed);
    connect(m_link, &DataLink::rowRemoved, this, changed);
    connect(m_link, &DataLink::currentChanged, this, changed);
    connect(m_link, &DataLink::stateChanged, this, changed);
    connect(m_link, &DataLink::updateDue, this, &DBNavigator::updateButtons);
    // updateTexts and updateButtons go through all of m_buttons, which holds no valid pointers
    // until the loop above has filled it.
    updateTexts();
    updateName();
    updateButtons();
}

void DBNavigator::setDataSource(DataSource *source)
{
    m_link->setDataSource(source);
    updateName();
}

void DBNavigator::setDataName(const QString &name)
{
    m_dataName = name;
    updateName();
}

void DBNavigator::updateName()
{
    QString what = m_dataName;
    // The name set by hand comes first, then the table's name for a table dataset that has one,
    // then the dataset's own name. Without a dataset the general name is used.
    if (what.isEmpty())
        if (Dataset *ds = m_link->dataset())
            what = ds->kind() == Dataset::Kind::Table && !ds->tableName().isEmpty() ? ds->tableName()
                                                                                    : ds->name();
    const QString name =
        what.isEmpty() ? QStringLiteral("Навигатор по записям") : QStringLiteral("Навигатор: ") + what;
    const QString current = accessibleName();
    if (current.isEmpty() || current == m_autoName) {
        m_autoName = name;
        setAccessibleName(name);
    }
}

QToolButton *DBNavigator::button(Button b) const
{
    return m_buttons[int(b)];
}

DataSource *DBNavigator::dataSource() const
{
    return m_link->dataSource();
}

void DBNavigator::setVisibleButtons(const QList<Button> &buttons)
{
    // Only membership counts, so the order of the list and repeats in it make no difference, and
    // an empty list hides all the buttons. The mark may have stood on a button now hidden, hence
    // settleMark.
    for (int i = 0; i < ButtonCount; ++i)
        m_buttons[i]->setVisible(buttons.contains(Button(i)));
    settleMark();
}

QList<DBNavigator::Button> DBNavigator::visibleButtons() const
{
    QList<Button> shown;
    // isHidden rather than isVisible: before the window is shown no button is visible, yet those
    // not hidden explicitly still belong in the list.
    for (int i = 0; i < ButtonCount; ++i)
        if (!m_buttons[i]->isHidden())
            shown << Button(i);
    return shown;
}

void DBNavigator::setHints(const QStringList &hints)
{
    m_hints = hints;
    updateTexts();
}

void DBNavigator::setShowHints(bool show)
{
    m_showHints = show;
    updateTexts();
}

QStringList DBNavigator::standardHints()
{
    return {QStringLiteral("В начало"),
            QStringLiteral("На одну назадd"),
            QStringLiteral("На одну вперёд"),
            QStringLiteral("В конец записей"),
            QStringLiteral("Вставить запись"),
            QStringLiteral("Удалить"),
            QStringLiteral("Редактировать запись"),
            QStringLiteral("Отослать запись в базу !!!"),
            QStringLiteral("закончить редактирование"),
            QStringLiteral("Обновить данные")};
}

QString DBNavigator::operationName(Button b)
{
    switch (b) {
    case Button::First:
        return QStringLiteral("Первая запись");
    case Button::Prior:
        return QStringLiteral("Предыдущая запись");
    case Button::Next:
        return QStringLiteral("Следующая запись");
    case Button::Last:
        return QStringLiteral("Последняя запись");
    case Button::Insert:
        return QStringLiteral("Вставить запись");
    case Button::Delete:
        return QStringLiteral("Удалить запись");
    case Button::Edit:
        return QStringLiteral("Изменить запись");
    case Button::Post:
        return QStringLiteral("Сохранить запись");
    case Button::Cancel:
        return QStringLiteral("Отменить изменения");
    case Button::Refresh:
        return QStringLiteral("Обновить данные");
    }
    return {};
}

QString DBNavigator::hintText(Button b) const
{
    // value() gives an empty string past the end of the list, so a short list will do: with three
    // hints, Edit (index 6) gets «Изменить запись».
    const QString hint = m_hints.value(int(b));
    return hint.isEmpty() ? operationName(b) : hint;
}

void DBNavigator::updateTexts()
{
    for (int i = 0; i < ButtonCount; ++i) {
        const QString text = hintText(Button(i));
        // The buttons carry only icons, so a screen reader needs the name even when the tooltips
        // are off.
        m_buttons[i]->setAccessibleName(text);
        m_buttons[i]->setToolTip(m_showHints ? text : QString());
    }
}

void DBNavigator::updateNow()
{
    m_link->flushUpdate();
}

void DBNavigator::updateButtons()
{
    Dataset *ds = m_link->activeDataset();
    const bool active = ds != nullptr;
    const bool modify = active && ds->canModify();
    const bool editing = active && ds->isEditing();
    bool on[ButtonCount];
    // With bof() true and eof() false, First and Prior are off while Next and Last are on. The
    // test of active comes first in each condition, so a null ds is not followed.
    on[int(Button::First)] = on[int(Button::Prior)] = active && !ds->bof();
    on[int(Button::Next)] = on[int(Button::Last)] = active && !ds->eof();
    on[int(Button::Insert)] = on[int(Button::Refresh)] = modify;
    on[int(Button::Delete)] = canDeleteRow(ds);
    on[int(Button::Edit)] = modify && !editing;
    on[int(Button::Post)] = on[int(Button::Cancel)] = editing;
    bool any = false;
    for (int i = 0; i < ButtonCount; ++i) {
        // The state is set first because isPressable reads it back. A hidden button does not count
        // as something to press, even when enabled.
        m_buttons[i]->setEnabled(on[i]);
        any = any || isPressable(i);
    }
    // With nothing to press the navigator is passed by, as a disabled control is.
    setFocusPolicy(any ? Qt::TabFocus : Qt::NoFocus);
    settleMark();
}

// ---- the keyboard

bool DBNavigator::isPressable(int i) const
{
    // The range is tested before the array is read: settleMark probes indexes beyond both ends,
    // and m_mark starts at -1.
    return i >= 0 && i < ButtonCount && !m_buttons[i]->isHidden() && m_buttons[i]->isEnabled();
}

QToolButton *DBNavigator::markedButton() const
{
    return isPressable(m_mark) ? m_buttons[m_mark] : nullptr;
}

void DBNavigator::settleMark()
{
    if (isPressable(m_mark)) {
        showMark();
        return;
    }
    // The nearest pressable button, the one before it when two are as near:
    // after Next on the last row, Prior; after a post, Edit.
    const int from = qMax(m_mark, 0);
    // Next is 2: when it goes off, distance 1 tries Prior (1) before Insert (4 is beyond that, 3
    // is Last), so Prior gets the mark. From Post (7) the first try is Edit (6). An unset mark
    // starts at 0 and so finds the first pressable button.
    int to = -1;
    for (int d = 0; d < ButtonCount && to < 0; ++d) {
        if (isPressable(from - d))
            to = from - d;
        else if (isPressable(from + d))
            to = from + d;
    }
    // With nothing pressable the mark keeps its old place, and the next search starts from there.
    if (to >= 0)
        m_mark = to;
    showMark();
}

void DBNavigator::setMark(int i)
{
    if (!isPressable(i))
        return;
    // Compared before m_mark is overwritten, so that pressing the same button again is not
    // announced as a move.
    const bool moved = i != m_mark;
    m_mark = i;
    showMark();
    // A screen reader follows the mark as it would the focus.
    if (moved && hasFocus()) {
        QAccessibleEvent ev(m_buttons[i], QAccessible::Focus);
        QAccessible::updateAccessibility(&ev);
    }
}

// The search begins one step past `from`, so Home passes -1 and End passes ButtonCount to include
// the outermost buttons. It does not wrap: with nothing pressable further on, the mark stays. A
// step of 0 would loop forever on an unpressable button.
void DBNavigator::moveMark(int from, int step)
{
    for (int i = from + step; i >= 0 && i < ButtonCount; i += step)
        if (isPressable(i)) {
            setMark(i);
            return;
        }
}

void DBNavigator::showMark()
{
    // Marks one button at most and clears the others, so it has to run after each change of the
    // focus or of m_mark.
    const bool shown = hasFocus() && isPressable(m_mark);
    for (int i = 0; i < ButtonCount; ++i)
        m_buttons[i]->setMarked(shown && i == m_mark);
}

void DBNavigator::focusInEvent(QFocusEvent *e)
{
    QWidget::focusInEvent(e);
    // Waiting states are applied before the marked button is announced. settleMark is then called
    // in its own right, as the mark must appear with the focus whether or not an update was due.
    updateNow();
    settleMark();
    if (QToolButton *b = markedButton()) {
        QAccessibleEvent ev(b, QAccessible::Focus);
        QAccessible::updateAccessibility(&ev);
    }
}

void DBNavigator::focusOutEvent(QFocusEvent *e)
{
    QWidget::focusOutEvent(e);
    // hasFocus() is already false here, so this clears the drawn mark. m_mark itself stays, and
    // the keyboard resumes at the same button.
    showMark();
}

void DBNavigator::keyPressEvent(QKeyEvent *e)
{
    // Arrows and Enter on the keypad carry KeypadModifier; dropping it makes them work like the
    // main keys. Combinations with Shift, Ctrl or Alt are left to the base class.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    if (mods != Qt::NoModifier) {
        QWidget::keyPressEvent(e);
        return;
    }
    // The buttons' states must be the dataset's now, not a walk ago.
    updateNow();
    // In a right-to-left layout the buttons run from the right, so Left must go to a higher index:
    // forward is -1 and the step passed is 1.
    const int forward = isRightToLeft() ? -1 : 1;
    switch (e->key()) {
    case Qt::Key_Left:
        moveMark(m_mark, -forward);
        break;
    case Qt::Key_Right:
        moveMark(m_mark, forward);
        break;
    case Qt::Key_Home:
        moveMark(-1, 1);
        break;
    case Qt::Key_End:
        moveMark(ButtonCount, -1);
        break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Held down, the key would press the button over and over.
        if (!e->isAutoRepeat() && markedButton())
            trigger(Button(m_mark));
        break;
    default:
        QWidget::keyPressEvent(e);
        return;
    }
    // Also reached when the mark could not move or a repeated Enter was ignored, so such a key
    // does not go on to the parent, where Enter could press a dialog's default button.
    e->accept();
}

void DBNavigator::trigger(Button b)
{
    Guard::run([this, b] { run(b); });
    // A failed operation may have changed nothing the signals would tell.
    m_link->requestUpdate();
}

void DBNavigator::run(Button b)
{
    // The enabled states are applied with a delay, so a press can arrive when no dataset is active
    // any more. What an operation throws passes up to Guard::run in trigger.
    Dataset *ds = m_link->activeDataset();
    if (!ds)
        return;
    switch (b) {
    case Button::First:
        ds->first();
        break;
    case Button::Prior:
        ds->prior();
        break;
    case Button::Next:
        ds->next();
        break;
    case Button::Last:
        ds->last();
        break;
    case Button::Insert:
        ds->insert();
        break;
    case Button::Delete:
        // The box runs an event loop: the dataset may be gone when it closes.
        if (confirmDelete(this))
            if (Dataset *still = m_link->activeDataset())
                still->remove();
        break;
    case Button::Edit:
        ds->edit();
        break;
    case Button::Post:
        ds->post();
        break;
    case Button::Cancel:
        ds->cancel();
        break;
    case Button::Refresh:
        ds->refresh();
        break;
    }
}
