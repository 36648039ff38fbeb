/*
 * Joins a plain text edit to FieldTextBinding: typing goes to textTyped, Esc takes it back, and
 * losing the focus passes on the reason, while the document's modified flag marks text not yet
 * stored.
 */
#include "dbmemo.h"

#include <QFocusEvent>
#include <QKeyEvent>

DBMemo::DBMemo(QWidget *parent) : QPlainTextEdit(parent), FieldTextBinding(this)
{
    // Tab moves on through the form, as in the other editors.
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_showing)
            textTyped();
    });
}

DBMemo::~DBMemo() = default;

void DBMemo::showStoredText(const QString &text)
{
    // setPlainText emits textChanged, which would otherwise count as typing and start an edit.
    m_showing = true;
    setPlainText(text);
    m_showing = false;
}

bool DBMemo::isTyped() const
{
    return document()->isModified();
}

void DBMemo::clearTyped()
{
    document()->setModified(false);
}

void DBMemo::keyPressEvent(QKeyEvent *e)
{
    // A reload still waiting runs before the key, not after it, where it would wipe out the typed
    // character.
    updateNow();
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        e->setAccepted(takeBackTyped());
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

void DBMemo::focusOutEvent(QFocusEvent *e)
{
    QPlainTextEdit::focusOutEvent(e);
    editorLeft(e->reason());
}
