#include "reportcursor.h"

#include "datasource.h" // completes the dataset's QPointer<DataSource>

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

std::optional<QString> DatasetCursor::displayText(const QString &field) const
{
    if (!active() || m_dataset->currentIndex() < 0)
        return std::nullopt;
    const int i = m_dataset->fieldIndex(field);
    if (i < 0)
        return std::nullopt;
    return m_dataset->displayTextAt(i);
}

} // namespace report
