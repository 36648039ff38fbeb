#include "datasource.h"

DataSource::DataSource(const QString &objectName, QObject *parent) : QObject(parent)
{
    setObjectName(objectName);
}

void DataSource::setDataset(Dataset *ds)
{
    if (ds == m_dataset)
        return;
    settleDetails();
    for (const auto &c : std::as_const(m_links))
        disconnect(c);
    m_links.clear();
    if (m_dataset)
        m_dataset->detachSource(this);
    m_dataset = ds;
    if (ds)
        ds->attachSource(this);
    if (ds) {
        m_links << connect(ds, &Dataset::activeChanged, this, &DataSource::activeChanged)
                << connect(ds, &Dataset::rowsReset, this, &DataSource::rowsReset)
                << connect(ds, &Dataset::rowInserted, this, &DataSource::rowInserted)
                << connect(ds, &Dataset::rowsAppended, this, &DataSource::rowsAppended)
                << connect(ds, &Dataset::rowRemoved, this, &DataSource::rowRemoved)
                << connect(ds, &Dataset::currentChanged, this, &DataSource::datasetMoved)
                << connect(ds, &Dataset::rowChanged, this, &DataSource::rowChanged)
                << connect(ds, &Dataset::fieldChanged, this, &DataSource::fieldChanged)
                << connect(ds, &Dataset::stateChanged, this, &DataSource::stateChanged);
    }
    emit datasetChanged();
}

void DataSource::settleDetails()
{
    // By index: a post may link another detail meanwhile.
    for (qsizetype i = 0; i < m_details.size(); ++i) {
        Dataset *d = m_details.at(i);
        if (d && d->isActive()) {
            d->settleDetails();
            d->settle();
        }
    }
}

void DataSource::datasetMoved(int previous, int current)
{
    emit currentChanged(previous, current);
    // A walk over the rows must not cost every bound control a notice a
    // step: one notice a turn covers them all.
    m_movedTo = current;
    if (m_movePending)
        return;
    m_movePending = true;
    m_movedFrom = previous;
    // One call waiting at a time, however often the controls ask in between.
    if (m_tellPosted)
        return;
    m_tellPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_tellPosted = false;
            tell(true);
        },
        Qt::QueuedConnection);
}

void DataSource::tellMoves(bool fromEventLoop)
{
    tell(fromEventLoop);
}

void DataSource::tell(bool fromEventLoop)
{
    if (!m_movePending)
        return;
    m_movePending = false;
    emit currentMoved(m_movedFrom, m_movedTo, fromEventLoop);
}
