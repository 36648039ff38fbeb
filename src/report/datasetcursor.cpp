#include "reportcursor.h"

#include "datasource.h" // completes the dataset's QPointer<DataSource>

#include <QDateTime>
#include <cstring>

namespace report
{

bool DatasetCursor::active() const
{
    return m_dataset && m_dataset->isActive();
}

void DatasetCursor::first()
{
    if (active())
        m_dataset->first();
}

void DatasetCursor::next()
{
    if (active())
        m_dataset->next();
}

bool DatasetCursor::eof() const
{
    return !active() || m_dataset->eof();
}

int DatasetCursor::rowCount() const
{
    return active() ? m_dataset->recordCount() : 0;
}

DatasetCursor::Column &DatasetCursor::column(const QString &field) const
{
    for (Column &c : m_columns)
        if (c.asked == field) {
            if (c.index >= 0 && c.index < m_dataset->fieldCount() &&
                m_dataset->field(c.index).name == c.stored)
                return c;
            // Opened again with other fields meanwhile: look it up afresh.
            c = Column{field, {}, -1, {}};
            c.index = m_dataset->fieldIndex(field);
            if (c.index >= 0)
                c.stored = m_dataset->field(c.index).name;
            return c;
        }
    Column c{field, {}, m_dataset->fieldIndex(field), {}};
    if (c.index >= 0)
        c.stored = m_dataset->field(c.index).name;
    m_columns.push_back(std::move(c));
    return m_columns.back();
}

std::optional<QString> DatasetCursor::displayText(const QString &field) const
{
    if (!active() || m_dataset->currentIndex() < 0)
        return std::nullopt;
    Column &c = column(field);
    if (c.index < 0)
        return std::nullopt;
    const QVariant v = m_dataset->valueAt(c.index);
    // A text shows as itself: no locale to consult.
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    // Dates and numbers by what they hold: the date and time, or the bits of
    // the number (the text of a double is exact to its last bit).
    std::pair<int, qint64> key{v.typeId(), 0};
    switch (v.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        key.second = dt.date().toJulianDay() * 86400000 + dt.time().msecsSinceStartOfDay();
        break;
    }
    case QMetaType::QDate:
        key.second = v.toDate().toJulianDay();
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        key.second = v.toLongLong();
        break;
    case QMetaType::Double: {
        const double d = v.toDouble();
        std::memcpy(&key.second, &d, sizeof d);
        break;
    }
    default:
        return m_dataset->displayTextAt(c.index);
    }
    if (v.isNull())
        return m_dataset->displayTextAt(c.index);
    auto it = c.texts.find(key);
    if (it == c.texts.end())
        it = c.texts.insert(key, Dataset::displayText(v));
    return it.value();
}

} // namespace report
