#pragma once

#include <QPlainTextEdit>

// The SQL monitor of a query window (its Memo1): the statement the window
// ran last, which the user may also type. Every line break in it is a plain
// one: Shift+Enter breaks the line as Enter does instead of putting in a line
// separator (U+2028), which no database takes between the words of a statement.
class SqlMonitor : public QPlainTextEdit
{
    Q_OBJECT
  public:
    explicit SqlMonitor(const QString &text, QWidget *parent = nullptr);

  protected:
    void keyPressEvent(QKeyEvent *e) override;
};
