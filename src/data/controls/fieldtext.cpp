/*
 * Stores typed text in a dataset field; text the dataset refuses becomes a DatasetError naming the
 * value and field.
 */
#include "fieldtext.h"

#include "datasource.h"
#include "errors.h"

namespace FieldText
{
void store(Dataset &ds, int field, const QString &text)
{
    if (!ds.setText(field, text))
        throw DatasetError(ds.name(), QStringLiteral("'%1' не является допустимым значением поля '%2'")
                                          .arg(text, ds.field(field).name));
}
} // namespace FieldText
