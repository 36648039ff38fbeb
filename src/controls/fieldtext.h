#pragma once

#include <QString>

class Dataset;

namespace FieldText
{
// Stores a typed text in a field of the dataset's pending row; throws
// DatasetError when the text is no value of the field's kind, saying for a
// date which form to type.
void store(Dataset &ds, int field, const QString &text);
} // namespace FieldText
