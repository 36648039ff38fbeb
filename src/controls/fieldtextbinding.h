#pragma once

#include "datasource.h"

#include <QString>
#include <memory>
#include <optional>

class DataLink;
class DataSource;
class QWidget;

// What DBEdit and DBMemo share: one field of the current row shown as text,
// typing that puts the dataset into edit mode, the typed text handed to the
// field when the editor is left or the row is posted, Esc to take it back.
// The editor widget derives from this and supplies its text.
class FieldTextBinding : public PendingTextSource
{
  public:
    explicit FieldTextBinding(QWidget *editor);
    ~FieldTextBinding() override;
    FieldTextBinding(const FieldTextBinding &) = delete;
    FieldTextBinding &operator=(const FieldTextBinding &) = delete;

    void setDataSource(DataSource *source);
    DataSource *dataSource() const;
    void setDataField(const QString &field);
    QString dataField() const { return m_field; }

    // The open dataset and the bound field's index in it; null and -1 when
    // there is nothing to show.
    Dataset *boundDataset() const;
    int boundField() const;

    // Shows what a walk or an edit left to show now rather than at the next
    // event loop turn.
    void updateNow();

    // Hands a typed text to the field; throws DatasetError when it is no
    // value of the field.
    void commitPendingText() override;

  protected:
    virtual QString editorText() const = 0;
    // Shows a stored value: afterwards the text counts as not typed.
    virtual void showStoredText(const QString &text) = 0;
    virtual bool isTyped() const = 0;
    virtual void clearTyped() = 0;
    // The kind of the bound field, none when unbound.
    virtual void boundKindChanged(std::optional<FieldKind> kind) { (void)kind; }

    // For the editor's own events.
    void textTyped();
    void restoreText();
    // Esc: puts the stored text back; true when there was typing to take
    // back, false to let the key go on (a dialog may want its Esc).
    bool takeBackTyped();
    void editorLeft(Qt::FocusReason reason);

  private:
    void reload();
    void requestReload();

    QWidget *m_editor;
    std::unique_ptr<DataLink> m_link;
    QString m_field;
    QString m_autoName; // the accessible name we gave, replaced with the field
    bool m_reloadDue = false;
    std::optional<FieldKind> m_kind;
};
