#include "fieldtext.h"

#include "datasource.h"
#include "desklocale.h"
#include "errors.h"

namespace FieldText
{
void store(Dataset &ds, int field, const QString &text)
{
    if (ds.setText(field, text))
        return;
    QString message =
        QStringLiteral("'%1' не является допустимым значением поля '%2'").arg(text, ds.field(field).name);
    // A date is typed in a form of the locale's; say which.
    const FieldKind kind = ds.field(field).kind;
    if (kind == FieldKind::Date || kind == FieldKind::DateTime)
        message += QStringLiteral("; ") + dateEntryHint(kind);
    throw DatasetError(ds.name(), message);
}
} // namespace FieldText
