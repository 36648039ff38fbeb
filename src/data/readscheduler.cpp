#include "readscheduler.h"

#include "dataset.h"
#include "errors.h"

#include <QElapsedTimer>
#include <QLocale>
#include <algorithm>

int ReadScheduler::s_firstRows = 200;
int ReadScheduler::s_batchRows = 2000;

namespace
{
// The longest one part of idle reading keeps the program from answering.
constexpr qint64 SliceNs = 12'000'000;
} // namespace

ReadScheduler &ReadScheduler::instance()
{
    static ReadScheduler *scheduler = new ReadScheduler;
    return *scheduler;
}

ReadScheduler::ReadScheduler()
{
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &ReadScheduler::step);
}

void ReadScheduler::setRows(int first, int batch)
{
    s_firstRows = std::max(1, first);
    s_batchRows = std::max(1, batch);
}

void ReadScheduler::setBackground(bool on)
{
    m_background = on;
    if (on && isReading())
        m_timer.start();
    else if (!on)
        m_timer.stop();
}

void ReadScheduler::add(Dataset *ds)
{
    if (std::find(m_reading.begin(), m_reading.end(), ds) == m_reading.end())
        m_reading.emplace_back(ds);
    if (m_background)
        m_timer.start();
    emit progress();
}

void ReadScheduler::remove(Dataset *ds)
{
    const auto it = std::find(m_reading.begin(), m_reading.end(), ds);
    if (it == m_reading.end())
        return;
    m_reading.erase(it);
    emit progress();
    if (!isReading()) {
        m_timer.stop();
        emit finished();
    }
}

bool ReadScheduler::isReading() const
{
    return std::any_of(m_reading.begin(), m_reading.end(), [](const QPointer<Dataset> &d) { return d; });
}

qint64 ReadScheduler::rowsRead() const
{
    qint64 n = 0;
    for (const QPointer<Dataset> &d : m_reading)
        if (d)
            n += d->rowsRead();
    return n;
}

qint64 ReadScheduler::rowsExpected() const
{
    qint64 n = 0;
    for (const QPointer<Dataset> &d : m_reading) {
        if (!d)
            continue;
        const qint64 e = d->rowsExpected();
        if (e < 0)
            return -1;
        n += e;
    }
    return n;
}

QString ReadScheduler::progressText() const
{
    if (!isReading())
        return {};
    QLocale ru(QLocale::Russian, QLocale::Russia);
    const qint64 expected = rowsExpected();
    const QString read = ru.toString(rowsRead());
    if (expected < 0)
        return QStringLiteral("Прочитано записей: %1").arg(read);
    return QStringLiteral("Прочитано записей: %1 из %2").arg(read, ru.toString(expected));
}

void ReadScheduler::wake()
{
    if (m_background && isReading() && (!m_timer.isActive() || m_timer.interval() != 0))
        m_timer.start(0);
}

void ReadScheduler::step()
{
    if (m_stepping)
        return; // a part's own event loop (an error shown) must not start another
    m_stepping = true;
    QElapsedTimer t;
    t.start();
    // What the readers fetched meanwhile joins the rows shown, a part at a
    // time for each, until there is nothing more or the slice is used up.
    for (const QPointer<Dataset> &ds : m_reading)
        if (ds)
            ds->startCounting();
    bool took = true;
    while (took && t.nsecsElapsed() < SliceNs) {
        took = false;
        m_reading.erase(std::remove(m_reading.begin(), m_reading.end(), nullptr), m_reading.end());
        const std::vector<QPointer<Dataset>> now = m_reading;
        for (const QPointer<Dataset> &ds : now) {
            if (!ds || ds->isEditing()) // rows wait until a pending edit is settled
                continue;
            const qint64 before = ds->rowsRead();
            try {
                const bool more = ds->readMore(false);
                took = took || !more || (ds && ds->rowsRead() != before);
            } catch (const TbError &e) {
                took = true;
                emit readFailed(e.message());
            }
            if (t.nsecsElapsed() >= SliceNs)
                break;
        }
    }
    m_stepping = false;
    m_reading.erase(std::remove(m_reading.begin(), m_reading.end(), nullptr), m_reading.end());
    emit progress();
    if (m_reading.empty()) {
        m_timer.stop();
        emit finished();
    } else if (!took) {
        // Nothing ready: the readers wake us with their next part. A pending
        // edit is looked at again now and then.
        m_timer.start(100);
    } else {
        m_timer.start(0);
    }
}
