#pragma once

#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

class DBGrid;
class QLineEdit;

// The grid's in-place cell editor. It only holds the typed text: the grid
// decides when the text goes into the field and when the editor closes, so
// that a refused text keeps the editor open.
class GridCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
  public:
    explicit GridCellDelegate(DBGrid *grid);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override;

    // The open cell editor and its cell; null and invalid when none is open.
    QLineEdit *editor() const { return m_editor; }
    QModelIndex editorIndex() const { return m_editor ? QModelIndex(m_index) : QModelIndex(); }
    void closeOpenEditor();

  protected:
    bool eventFilter(QObject *object, QEvent *event) override;

  private:
    DBGrid *m_grid;
    mutable QPointer<QLineEdit> m_editor;
    mutable QPersistentModelIndex m_index;
};
