#pragma once

#include "rowcodec.h"

#include <QByteArray>
#include <QString>
#include <vector>

// Sorting and filtering held rows as a grid shows them, fast enough for a
// register of a million cases: the work is shared out over the cores.
namespace rowarrange
{
// The rows of `view` (indexes into `rows`) for which the display text of
// some field holds `foldedNeedle` (textfold::folded() of what was typed),
// in the order of `view`.
std::vector<int> matching(const std::vector<QByteArray> &rows, const std::vector<FieldDef> &fields,
                          const std::vector<int> &view, const QString &foldedNeedle);

// Sorts `view` by field `field`: numbers as numbers, dates and times in the
// order of time, texts by the collation of the default locale, empty values
// first; rows of equal values in the order of their held index.
void sort(const std::vector<QByteArray> &rows, const std::vector<FieldDef> &fields, std::vector<int> &view,
          int field, bool descending);
} // namespace rowarrange
