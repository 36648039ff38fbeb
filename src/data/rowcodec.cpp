#include "rowcodec.h"

#include <QDateTime>
#include <cstring>

namespace rowcodec
{
namespace
{

quint32 endAt(const QByteArray &row, int field)
{
    quint32 v;
    std::memcpy(&v, row.constData() + field * 4, 4);
    return v;
}

QByteArray textOf(const QVariant &v, FieldKind kind)
{
    switch (kind) {
    case FieldKind::Integer:
        return QByteArray::number(v.toLongLong());
    case FieldKind::Float:
        return QByteArray::number(v.toDouble(), 'g', 17);
    case FieldKind::DateTime: {
        const QDateTime dt = v.toDateTime();
        return dt
            .toString(dt.time().msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                       : QStringLiteral("yyyy-MM-dd HH:mm:ss"))
            .toLatin1();
    }
    case FieldKind::Date:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
    case FieldKind::Bool:
        return v.toBool() ? "1" : "0";
    case FieldKind::Text:
        break;
    }
    return v.toString().toUtf8();
}

int num(const char *p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i)
        v = v * 10 + (p[i] - '0');
    return v;
}
} // namespace

QByteArray assemble(const std::vector<quint32> &ends, const QByteArray &payload)
{
    const int n = int(ends.size());
    QByteArray row(n * 4 + payload.size(), Qt::Uninitialized);
    std::memcpy(row.data(), ends.data(), size_t(n) * 4);
    std::memcpy(row.data() + n * 4, payload.constData(), size_t(payload.size()));
    return row;
}

QByteArray emptyRow(int fieldCount)
{
    QByteArray row(fieldCount * 4, Qt::Uninitialized);
    const quint32 v = NullBit;
    for (int i = 0; i < fieldCount; ++i)
        std::memcpy(row.data() + i * 4, &v, 4);
    return row;
}

QByteArray encode(const std::vector<QVariant> &values, const std::vector<FieldDef> &fields)
{
    const int n = int(fields.size());
    QByteArray row(n * 4, Qt::Uninitialized);
    quint32 end = 0;
    for (int i = 0; i < n; ++i) {
        const QVariant &v = values[i];
        quint32 h;
        if (v.isNull() || !v.isValid()) {
            h = end | NullBit;
        } else {
            const QByteArray t = textOf(v, fields[i].kind);
            row.append(t);
            end += quint32(t.size());
            h = end;
        }
        std::memcpy(row.data() + i * 4, &h, 4);
    }
    return row;
}

bool isNull(const QByteArray &row, int field)
{
    return endAt(row, field) & NullBit;
}

namespace
{
QByteArrayView slice(const QByteArray &row, int field, int fieldCount)
{
    const quint32 e = endAt(row, field) & ~NullBit;
    const quint32 s = field == 0 ? 0 : (endAt(row, field - 1) & ~NullBit);
    return QByteArrayView(row.constData() + fieldCount * 4 + s, qsizetype(e - s));
}

} // namespace

QVariant decode(const QByteArray &row, int field, int fieldCount, FieldKind kind)
{
    if (endAt(row, field) & NullBit)
        return {};
    const QByteArrayView t = slice(row, field, fieldCount);
    switch (kind) {
    case FieldKind::Integer:
        return t.toLongLong();
    case FieldKind::Float:
        return t.toDouble();
    case FieldKind::Bool:
        return t == "1";
    case FieldKind::Date:
        if (t.size() == 10)
            return QDate(num(t.data(), 4), num(t.data() + 5, 2), num(t.data() + 8, 2));
        return QDate::fromString(QString::fromLatin1(t), Qt::ISODate);
    case FieldKind::DateTime:
        if (t.size() >= 19) {
            const char *p = t.data();
            const int ms = t.size() >= 23 ? num(p + 20, 3) : 0;
            return QDateTime(QDate(num(p, 4), num(p + 5, 2), num(p + 8, 2)),
                             QTime(num(p + 11, 2), num(p + 14, 2), num(p + 17, 2), ms));
        }
        return QDateTime::fromString(QString::fromLatin1(t), Qt::ISODate);
    case FieldKind::Text:
        break;
    }
    return QString::fromUtf8(t);
}

std::vector<QVariant> decodeAll(const QByteArray &row, const std::vector<FieldDef> &fields)
{
    std::vector<QVariant> out;
    out.reserve(fields.size());
    for (int i = 0; i < int(fields.size()); ++i)
        out.push_back(decode(row, i, int(fields.size()), fields[i].kind));
    return out;
}

FieldKind kindOf(const QMetaType &type)
{
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return FieldKind::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return FieldKind::Float;
    case QMetaType::QDateTime:
        return FieldKind::DateTime;
    case QMetaType::QDate:
        return FieldKind::Date;
    case QMetaType::Bool:
        return FieldKind::Bool;
    default:
        return FieldKind::Text;
    }
}

QVariant convert(const QVariant &v, FieldKind kind)
{
    if (v.isNull() || !v.isValid())
        return {};
    switch (kind) {
    case FieldKind::Integer: {
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        if (ok)
            return n;
        const double d = v.toDouble(&ok);
        return ok && d == double(qlonglong(d)) ? QVariant(qlonglong(d)) : QVariant();
    }
    case FieldKind::Float: {
        bool ok = false;
        const double d = v.toDouble(&ok);
        return ok ? QVariant(d) : QVariant();
    }
    case FieldKind::DateTime: {
        if (v.metaType().id() == QMetaType::QDate)
            return QDateTime(v.toDate(), QTime(0, 0));
        const QDateTime dt = v.toDateTime();
        return dt.isValid() ? QVariant(dt) : QVariant();
    }
    case FieldKind::Date: {
        const QDate d = v.toDate();
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case FieldKind::Bool:
        return v.toBool();
    case FieldKind::Text:
        break;
    }
    return v.toString();
}
} // namespace rowcodec
