#pragma once

#include "fieldtextbinding.h"

#include <QPlainTextEdit>

// A multi-line editor of one long text field of a data source's current row.
class DBMemo : public QPlainTextEdit, public FieldTextBinding
{
    Q_OBJECT
  public:
    explicit DBMemo(QWidget *parent = nullptr);
    ~DBMemo() override;

  protected:
    void keyPressEvent(QKeyEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

    QString editorText() const override { return toPlainText(); }
    void showStoredText(const QString &text) override;
    bool isTyped() const override;
    void clearTyped() override;

  private:
    bool m_showing = false;
};
