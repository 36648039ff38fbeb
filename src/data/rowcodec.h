#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <vector>

enum class FieldKind : quint8 { Text, Integer, Float, DateTime, Date, Bool };

struct FieldDef {
    QString name;
    FieldKind kind = FieldKind::Text;
    bool isNumeric() const { return kind == FieldKind::Integer || kind == FieldKind::Float; }
};

// A held row is one byte array: a header of one 32-bit end offset per field
// (the top bit marks an empty value) followed by the values' texts in UTF-8.
// One heap block per row keeps a register of a million cases affordable.
namespace rowcodec
{
constexpr quint32 NullBit = 0x80000000u;
// A row from its fields' end offsets (NullBit marking an empty value) and texts.
QByteArray assemble(const std::vector<quint32> &ends, const QByteArray &payload);
QByteArray encode(const std::vector<QVariant> &values, const std::vector<FieldDef> &fields);
QByteArray emptyRow(int fieldCount);
bool isNull(const QByteArray &row, int field);
// The value of one field; fieldCount is the row's number of fields.
QVariant decode(const QByteArray &row, int field, int fieldCount, FieldKind kind);
std::vector<QVariant> decodeAll(const QByteArray &row, const std::vector<FieldDef> &fields);
FieldKind kindOf(const QMetaType &type);
QVariant convert(const QVariant &v, FieldKind kind); // to the field's own type; invalid on failure
} // namespace rowcodec
