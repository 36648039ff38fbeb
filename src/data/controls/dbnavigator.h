#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class DataLink;
class DataSource;
class QToolButton;

// A row of buttons moving through, editing and refreshing the dataset of a
// data source.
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

    QToolButton *button(Button b) const { return m_buttons[int(b)]; }
    // What a click on the button does.
    void trigger(Button b);

    // Applies the enabled states now instead of at the next event loop turn.
    void updateNow();

  private:
    void updateButtons();
    void updateTexts();
    void run(Button b);
    QString hintText(Button b) const;

    DataLink *m_link;
    QToolButton *m_buttons[ButtonCount];
    QStringList m_hints;
    bool m_showHints = false;
};
