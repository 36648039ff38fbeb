#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class DataLink;
class DataSource;
class QToolButton;

// A row of buttons moving through, editing and refreshing the dataset of a
// data source. Clicking a button leaves the focus where it is, so that an
// editor hands its text over when the dataset posts. From the keyboard the
// navigator is one stop in the tab order: Left and Right move a mark between
// its enabled buttons, Space or Enter presses the marked one.
class DBNavigator : public QWidget
{
    Q_OBJECT
  public:
    enum class Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };
    Q_ENUM(Button)
    static constexpr int ButtonCount = 10;

    explicit DBNavigator(QWidget *parent = nullptr);

    void setDataSource(DataSource *source);
    DataSource *dataSource() const;

    // What the navigator moves, as the user knows it ("Список диагнозов"):
    // its accessible name is «Навигатор: » and that. Without one the name
    // follows the data source's table. An accessible name set by hand stays.
    void setDataName(const QString &name);
    QString dataName() const { return m_dataName; }

    // Only these buttons are shown, always in the standard order.
    void setVisibleButtons(const QList<Button> &buttons);
    QList<Button> visibleButtons() const;

    // The ten hint texts in button order; an empty or missing text falls
    // back to the button's operation name.
    void setHints(const QStringList &hints);
    QStringList hints() const { return m_hints; }
    // With hints shown, they are the buttons' tooltips.
    void setShowHints(bool show);
    bool showHints() const { return m_showHints; }
    static QStringList standardHints();
    static QString operationName(Button b);

    QToolButton *button(Button b) const;
    // What a click on the button does.
    void trigger(Button b);

    // The button the keyboard presses: shown, enabled, and marked while the
    // navigator has the focus. Null when no button is enabled.
    QToolButton *markedButton() const;

    // Applies the enabled states now instead of at the next event loop turn.
    void updateNow();

  protected:
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

  private:
    class ButtonWidget;

    void updateButtons();
    void updateTexts();
    void updateName();
    void run(Button b);
    QString hintText(Button b) const;
    bool isPressable(int i) const;
    // Onto the nearest pressable button when the marked one is no longer.
    void settleMark();
    void setMark(int i);
    // To the next pressable button after `from` in the direction of `step`.
    void moveMark(int from, int step);
    void showMark();

    DataLink *m_link;
    ButtonWidget *m_buttons[ButtonCount];
    QStringList m_hints;
    bool m_showHints = false;
    int m_mark = -1;
    QString m_dataName;
    QString m_autoName; // the accessible name we gave, replaced as the data changes
};
