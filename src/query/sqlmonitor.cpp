#include "sqlmonitor.h"

#include <QKeyEvent>

SqlMonitor::SqlMonitor(const QString &text, QWidget *parent) : QPlainTextEdit(text, parent)
{
    setObjectName(QStringLiteral("Memo1"));
    setAccessibleName(QStringLiteral("SQL-монитор"));
    // Tab goes on to the next control, as the windows' focus orders say.
    setTabChangesFocus(true);
}

void SqlMonitor::keyPressEvent(QKeyEvent *e)
{
    if (e->matches(QKeySequence::InsertLineSeparator) && !isReadOnly()) {
        insertPlainText(QStringLiteral("\n"));
        ensureCursorVisible();
        e->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}
