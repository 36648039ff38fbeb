/*
 * Ties a line edit's typing, keys and focus to the field binding it inherits, and swaps its
 * validator as the bound field's kind changes.
 */
#include "dbedit.h"

#include "fieldvalidator.h"

#include <QFocusEvent>
#include <QKeyEvent>

DBEdit::DBEdit(QWidget *parent) : QLineEdit(parent), FieldTextBinding(this)
{
    // textEdited comes from the user's typing alone, so the setText in showStoredText does not
    // count as typing.
    connect(this, &QLineEdit::textEdited, this, [this] { textTyped(); });
}

DBEdit::~DBEdit() = default;

void DBEdit::showStoredText(const QString &text)
{
    setText(text);
}

void DBEdit::boundKindChanged(std::optional<FieldKind> kind)
{
    if (kind && FieldValidator::filters(*kind)) {
        if (!m_validator)
            m_validator = new FieldValidator(*kind, this);
        m_validator->setKind(*kind);
        setValidator(m_validator);
    } else {
        setValidator(nullptr);
    }
}

void DBEdit::keyPressEvent(QKeyEvent *e)
{
    // A key must land on the current row's text, not on one a walk left.
    updateNow();
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        // When there was nothing to take back, Escape stays unaccepted and goes on to the parent
        // widget.
        e->setAccepted(takeBackTyped());
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void DBEdit::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    editorLeft(e->reason());
}
