#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Case folding for texts the program compares itself (the grids' filter, the
// duplicate lookup): ICU's full folding, so that "STRASSE" finds "Straße" and
// «ЦРБ» finds «црб» (Qt's toCaseFolded() maps one character to one).
namespace textfold
{
QString folded(QStringView text);
// Appends the folded text of UTF-8 `utf8` to `out`, read as
// QString::fromUtf8() reads it.
void appendFoldedUtf8(QByteArrayView utf8, QString &out);
} // namespace textfold
