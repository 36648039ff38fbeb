/*
 * A line edit that doubles as its own field binding: the overrides give the binding its text and
 * typed mark.
 */
#pragma once

#include "fieldtextbinding.h"

#include <QLineEdit>

class FieldValidator;

// A one-line editor of one field of a data source's current row.
class DBEdit : public QLineEdit, public FieldTextBinding
{
    Q_OBJECT
  public:
    explicit DBEdit(QWidget *parent = nullptr);
    ~DBEdit() override;

  protected:
    void keyPressEvent(QKeyEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

    QString editorText() const override { return text(); }
    void showStoredText(const QString &text) override;
    bool isTyped() const override { return isModified(); }
    void clearTyped() override { setModified(false); }
    void boundKindChanged(std::optional<FieldKind> kind) override;

  private:
    // Null until a kind that needs filtering is bound, then kept and set to each later such kind.
    FieldValidator *m_validator = nullptr;
};
