#pragma once

#include "rowcodec.h"

#include <QValidator>

// Refuses what a field of the given kind can never hold: letters in numbers,
// anything but digits and separators in dates. Whether the whole text is a
// value is decided when it is handed to the field.
class FieldValidator : public QValidator
{
    Q_OBJECT
  public:
    explicit FieldValidator(FieldKind kind, QObject *parent = nullptr);

    void setKind(FieldKind kind) { m_kind = kind; }
    FieldKind kind() const { return m_kind; }
    State validate(QString &input, int &pos) const override;

    // True when every character of text may stand where it stands.
    static bool accepts(const QString &text, FieldKind kind);
    // Whether a field of the kind refuses some keys at all (numbers and
    // dates do, texts take anything).
    static bool filters(FieldKind kind) { return kind != FieldKind::Text && kind != FieldKind::Bool; }

  private:
    FieldKind m_kind;
};
