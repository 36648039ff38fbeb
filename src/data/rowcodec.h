#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <vector>

enum class FieldKind : quint8 { Text, Integer, Float, DateTime, Date, Bool };

struct FieldDef {
    QString name;
    FieldKind kind = FieldKind::Text;
    bool isNumeric() const { return kind == FieldKind::Integer || kind == FieldKind::Float; }
};

// A held row is one byte array: a flag byte, one end offset per field (the
// top bit marks an empty value) and the values. Offsets take two bytes when
// the values fit in 32 KB (nearly every row), four otherwise. Numbers and
// texts are held as UTF-8 text, dates and times packed into four or eight
// bytes. One heap block per row keeps a register of a million cases
// affordable, and rows being immutable, datasets holding the same row of a
// table share its one array.
namespace rowcodec
{
constexpr quint32 NullBit = 0x80000000u;
// A row from its fields' end offsets (NullBit marking an empty value) and values.
QByteArray assemble(const std::vector<quint32> &ends, QByteArrayView payload);
// The same into `row`, reusing its room: for a row that may be dropped again.
void assembleInto(QByteArray &row, const std::vector<quint32> &ends, QByteArrayView payload);
// Appends a date or a date and time as a row holds it.
void appendDate(QByteArray &payload, int year, int month, int day);
void appendDateTime(QByteArray &payload, int year, int month, int day, int hour, int minute, int second,
                    int msec);
QByteArray encode(const std::vector<QVariant> &values, const std::vector<FieldDef> &fields);
QByteArray emptyRow(int fieldCount);
bool isNull(QByteArrayView row, int field);
// The bytes one field's value is held as (a number's or a text's UTF-8, a
// packed date); empty for an empty value.
QByteArrayView valueBytes(QByteArrayView row, int field, int fieldCount);
// A date or a date and time as one number in the order of time; false when
// the field is empty.
bool timeOrdinalAt(QByteArrayView row, int field, int fieldCount, FieldKind kind, qint64 &value);
// The value of one field; fieldCount is the row's number of fields.
QVariant decode(QByteArrayView row, int field, int fieldCount, FieldKind kind);
// An integer field's value without making a QVariant; false when it is empty.
bool integerAt(QByteArrayView row, int field, int fieldCount, qint64 &value);
std::vector<QVariant> decodeAll(const QByteArray &row, const std::vector<FieldDef> &fields);
FieldKind kindOf(const QMetaType &type);
QVariant convert(const QVariant &v, FieldKind kind); // to the field's own type; invalid on failure
} // namespace rowcodec
