#include "gridcelldelegate.h"

#include "dbgrid.h"
#include "fieldvalidator.h"

#include <QKeyEvent>
#include <QLineEdit>

GridCellDelegate::GridCellDelegate(DBGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

QWidget *GridCellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                        const QModelIndex &index) const
{
    auto *ed = new QLineEdit(parent);
    ed->setFrame(false);
    ed->setAccessibleName(index.model()->headerData(index.column(), Qt::Horizontal).toString());
    ed->setAlignment(Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt()) & Qt::AlignHorizontal_Mask);
    // A cell refuses the keys its field's editor refuses.
    if (const std::optional<FieldKind> kind = m_grid->columnKind(index.column());
        kind && FieldValidator::filters(*kind))
        ed->setValidator(new FieldValidator(*kind, ed));
    m_editor = ed;
    m_index = index;
    connect(ed, &QLineEdit::textEdited, m_grid, [grid = m_grid] { grid->cellTyped(); });
    return ed;
}

void GridCellDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *ed = qobject_cast<QLineEdit *>(editor);
    // The row changing under a typed cell (another field set) must not wipe
    // out what is being typed.
    if (!ed || ed->isModified())
        return;
    ed->setText(index.data(Qt::EditRole).toString());
    ed->setModified(false);
}

void GridCellDelegate::setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const
{
    // The grid hands the text over itself (DBGrid::commitCell).
}

void GridCellDelegate::destroyEditor(QWidget *editor, const QModelIndex &index) const
{
    if (editor == m_editor)
        m_editor = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
}

void GridCellDelegate::closeOpenEditor()
{
    if (QLineEdit *ed = m_editor) {
        m_editor = nullptr;
        emit closeEditor(ed, QAbstractItemDelegate::NoHint);
    }
}

bool GridCellDelegate::eventFilter(QObject *object, QEvent *event)
{
    auto *ed = qobject_cast<QLineEdit *>(object);
    if (!ed || ed != m_editor)
        return QStyledItemDelegate::eventFilter(object, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Esc belongs to the cell, not to a window shortcut.
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
        return false;
    case QEvent::KeyPress: {
        auto *ke = static_cast<QKeyEvent *>(event);
        return m_grid->editorKey(ke);
    }
    case QEvent::FocusOut:
        // Leaving the cell is the grid's to judge (DBGrid::focusMoved).
        return false;
    default:
        return false;
    }
}
