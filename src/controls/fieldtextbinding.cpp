#include "fieldtextbinding.h"

#include "datalink.h"
#include "fieldtext.h"
#include "guard.h"

#include <QPointer>
#include <QWidget>

FieldTextBinding::FieldTextBinding(QWidget *editor) : m_editor(editor), m_link(std::make_unique<DataLink>())
{
    DataLink *l = m_link.get();
    QObject::connect(l, &DataLink::datasetSwitched, l, [this] { requestReload(); });
    QObject::connect(l, &DataLink::rowsReset, l, [this] { requestReload(); });
    QObject::connect(l, &DataLink::currentChanged, l, [this] { requestReload(); });
    QObject::connect(l, &DataLink::fieldChanged, l, [this](int f) {
        if (f < 0 || f == boundField())
            requestReload();
    });
    // Entering edit mode changes no value; leaving it drops or stores what
    // was typed, so the stored text is what to show.
    QObject::connect(l, &DataLink::stateChanged, l, [this](DatasetState s) {
        if (s == DatasetState::Browse || s == DatasetState::Inactive)
            requestReload();
    });
    QObject::connect(l, &DataLink::updateDue, l, [this] {
        if (m_reloadDue)
            reload();
    });
    m_link->setPendingTextSource(this);
}

FieldTextBinding::~FieldTextBinding()
{
    m_link->setPendingTextSource(nullptr);
}

void FieldTextBinding::setDataSource(DataSource *source)
{
    m_link->setDataSource(source);
}

DataSource *FieldTextBinding::dataSource() const
{
    return m_link->dataSource();
}

void FieldTextBinding::setDataField(const QString &field)
{
    m_field = field;
    const QString name = m_editor->accessibleName();
    if (name.isEmpty() || name == m_autoName) {
        m_editor->setAccessibleName(field);
        m_autoName = field;
    }
    requestReload();
}

Dataset *FieldTextBinding::boundDataset() const
{
    return m_link->activeDataset();
}

int FieldTextBinding::boundField() const
{
    Dataset *ds = boundDataset();
    return ds && !m_field.isEmpty() ? ds->fieldIndex(m_field) : -1;
}

void FieldTextBinding::updateNow()
{
    m_link->flushUpdate();
}

void FieldTextBinding::requestReload()
{
    m_reloadDue = true;
    m_link->requestUpdate();
}

void FieldTextBinding::reload()
{
    m_reloadDue = false;
    Dataset *ds = boundDataset();
    const int f = boundField();
    const std::optional<FieldKind> kind = f >= 0 ? std::optional<FieldKind>(ds->field(f).kind) : std::nullopt;
    if (kind != m_kind) {
        m_kind = kind;
        boundKindChanged(kind);
    }
    const QString text = f >= 0 ? ds->displayTextAt(f) : QString();
    if (editorText() != text)
        showStoredText(text);
    clearTyped();
}

void FieldTextBinding::textTyped()
{
    Dataset *ds = boundDataset();
    // A refused edit is taken back from the event loop, out of the
    // editor's own change notification; the next key flushes it first.
    if (!ds || boundField() < 0) {
        requestReload(); // nothing to type into
        return;
    }
    if (ds->isEditing())
        return;
    if (!Guard::run([ds] { ds->edit(); })) {
        requestReload();
        return;
    }
    // Entering edit mode on an empty dataset inserts a row, which asks for a
    // reload that would wipe out the key just typed: hear of its move now
    // and drop the reload.
    m_link->takeMoves();
    m_reloadDue = false;
}

void FieldTextBinding::restoreText()
{
    reload();
}

bool FieldTextBinding::takeBackTyped()
{
    const bool typed = isTyped();
    restoreText();
    return typed;
}

void FieldTextBinding::editorLeft(Qt::FocusReason reason)
{
    // A menu or another window taking the focus is no leaving of the editor.
    if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason || !isTyped())
        return;
    if (Guard::run([this] { commitPendingText(); }))
        return;
    // Back into the editor once the focus change in progress is over.
    QPointer<QWidget> editor = m_editor;
    QMetaObject::invokeMethod(
        editor,
        [editor] {
            if (editor)
                editor->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

void FieldTextBinding::commitPendingText()
{
    if (!isTyped())
        return;
    Dataset *ds = boundDataset();
    const int f = boundField();
    if (!ds || f < 0 || !ds->isEditing())
        return;
    FieldText::store(*ds, f, editorText());
    clearTyped();
}
