// Reading a result a part at a time: the first rows as the dataset opens,
// the rest while the program is idle or as soon as something needs them.

#include "datasetimpl.h"

#include "errors.h"
#include "readscheduler.h"
#include "rowcodec.h"
#include "rowcount.h"
#include "waitcursor.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <algorithm>

using namespace datasetimpl;

qint64 Dataset::rowsExpected() const
{
    if (!m_stream)
        return m_readCount;
    const_cast<Dataset *>(this)->countExpected();
    return m_stream->expected < 0 ? -1 : m_stream->expected;
}

void Dataset::startCounting()
{
    if (!m_stream || m_stream->counting.valid() || m_stream->expected != -1)
        return;
    // On a server the reader counts, between its parts: no connection more
    // for each result, and no password needed. Begun once the first screen
    // is shown, which it would otherwise hold up.
    const QVariant handle = m_stream->lease.database().driver()->handle();
    if (m_connection->dialect().readersShareConnection() && handle.isValid())
        m_stream->counting = countRowsOn(*static_cast<void *const *>(handle.constData()),
                                         m_stream->lease.mutex(), m_stream->sql);
    else
        m_stream->counting =
            countRowsAside(m_connection->readerConnectionString(), m_connection->userName(), m_stream->sql);
}

void Dataset::countExpected()
{
    startCounting();
    if (!m_stream || m_stream->expected != -1 || !m_stream->counting.valid())
        return;
    if (m_stream->counting.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    const qint64 n = m_stream->counting.get();
    m_stream->expected = n < 0 ? -2 : std::max(n, m_readCount);
}

bool Dataset::viewTakesAppends() const
{
    if (m_sortField >= 0 || !m_foldedFilter.isEmpty())
        return false;
    return m_detailField.isEmpty() || fieldIndex(m_detailField) < 0 || m_filtered;
}

qint64 Dataset::heldRank(int row) const
{
    if (!m_lateRows.empty() && std::binary_search(m_lateRows.begin(), m_lateRows.end(), row))
        return qint64(row) + (qint64(1) << 32);
    return row;
}

namespace
{
// Parts fetched ahead of those taken: enough to keep the desk's thread
// busy, few enough that a result read no further holds little.
constexpr size_t PartsAhead = 4;
} // namespace

Dataset::Stream::~Stream()
{
    {
        const std::lock_guard lock(mutex);
        stop = true;
    }
    changed.notify_all();
    if (worker.joinable())
        worker.join();
    // Other cursors may be reading on the same connection meanwhile.
    if (lease) {
        const std::lock_guard connection(lease.mutex());
        cursor.close();
    }
}

void Dataset::Stream::start()
{
    ReadScheduler::instance(); // made on this thread: the worker posts to it
    worker = std::thread([this] { fetchAhead(); });
}

void Dataset::Stream::fetchAhead()
{
    const int batch = ReadScheduler::batchRows();
    for (;;) {
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [this] { return stop || ready.size() < PartsAhead; });
            if (stop)
                return;
        }
        std::vector<QByteArray> part;
        part.reserve(size_t(batch));
        bool more = false;
        QString failed;
        try {
            const std::lock_guard connection(lease.mutex());
            more = cursor.fetch(part, batch);
        } catch (const TbError &e) {
            failed = e.message().isEmpty() ? QStringLiteral("Ошибка базы данных") : e.message();
        }
        {
            const std::lock_guard lock(mutex);
            if (!part.empty())
                ready.push_back(std::move(part));
            if (!failed.isEmpty())
                failure = failed;
            ended = !more || !failed.isEmpty();
        }
        changed.notify_all();
        QMetaObject::invokeMethod(&ReadScheduler::instance(), &ReadScheduler::wake, Qt::QueuedConnection);
        if (!more || !failed.isEmpty())
            return;
    }
}

std::vector<std::vector<QByteArray>> Dataset::Stream::take(bool wait)
{
    std::vector<std::vector<QByteArray>> parts;
    {
        std::unique_lock lock(mutex);
        if (wait)
            changed.wait(lock, [this] { return !ready.empty() || ended; });
        while (!ready.empty() && (!wait || parts.empty())) {
            parts.push_back(std::move(ready.front()));
            ready.pop_front();
        }
    }
    changed.notify_all();
    return parts;
}

void Dataset::Stream::giveBack(std::vector<std::vector<QByteArray>> &parts, size_t from)
{
    {
        const std::lock_guard lock(mutex);
        for (size_t i = parts.size(); i-- > from;)
            ready.push_front(std::move(parts[i]));
    }
    changed.notify_all();
}

bool Dataset::Stream::done()
{
    const std::lock_guard lock(mutex);
    return ended && ready.empty();
}

bool Dataset::readMore(bool wait)
{
    if (!m_stream)
        return false;
    std::vector<std::vector<QByteArray>> parts = m_stream->take(wait);
    if (!parts.empty())
        m_stream->sharing.lookAgain();
    for (size_t i = 0; i < parts.size(); ++i) {
        for (QByteArray &row : parts[i])
            if (const QByteArray *held = m_stream->sharing.find(row))
                row = *held;
        try {
            appendRead(parts[i]);
        } catch (...) {
            // A control told of the rows failed: the parts not yet taken go
            // back, or the result would lack them and go on as if whole.
            if (m_stream)
                m_stream->giveBack(parts, i + 1);
            throw;
        }
        if (!m_stream)
            return false; // closed by someone told of the rows
    }
    if (!m_stream->done())
        return true;
    QString failure;
    {
        const std::lock_guard lock(m_stream->mutex);
        failure = m_stream->failure;
    }
    if (!failure.isEmpty()) {
        // What was read is not the result: nothing of it stays shown, and
        // nothing stays open. A detail's row being typed is not stored on
        // the way (it keeps it), since its post could fail and keep us open.
        const QString sql = m_stream->sql;
        discard();
        throw m_connection->failure(failure, sql);
    }
    endReading();
    return false;
}

int Dataset::appendRead(std::vector<QByteArray> &rows)
{
    if (rows.empty())
        return 0;
    const int firstHeld = int(m_rows.size());
    if (m_rows.capacity() < m_rows.size() + rows.size() && m_stream && m_stream->expected > 0)
        m_rows.reserve(
            size_t(std::max<qint64>(m_stream->expected + 16, qint64(m_rows.size() + rows.size()))));
    for (QByteArray &r : rows)
        m_rows.push_back(std::move(r));
    m_readCount += qint64(rows.size());
    const int n = int(m_rows.size());
    extendKeyIndex(firstHeld);

    if (m_stream && !m_stream->staleKeys.isEmpty() && m_keyIndex >= 0) {
        const FieldKind kind = m_fields[m_keyIndex].kind;
        for (int r = firstHeld; r < n && !m_stream->staleKeys.isEmpty(); ++r) {
            const QVariant key = rowcodec::decode(m_rows[r], m_keyIndex, fieldCount(), kind);
            if (m_stream->staleKeys.remove(key.toString()))
                rereadRow(r, key);
        }
    }

    // Each row's link value, read once, puts it in its group and tells
    // whether the master's current row shows it.
    const int link = m_detailField.isEmpty() ? -1 : fieldIndex(m_detailField);
    const bool grouping = m_groups.valid && link >= 0;
    const bool takes = viewTakesAppends(); // else the view is built again once all are read
    const bool matching = takes && link >= 0 && !m_filterValue.isNull();
    std::vector<int> shownNow;
    if (grouping || matching) {
        const FieldKind k = m_fields[link].kind;
        for (int r = firstHeld; r < n; ++r) {
            const QVariant v = rowcodec::decode(m_rows[r], link, fieldCount(), k);
            if (grouping && !m_rows[r].isEmpty())
                if (std::vector<int> *g = linkGroup(v))
                    placeInGroup(*g, r);
            if (matching && sameValue(v, m_filterValue))
                shownNow.push_back(r);
        }
    }
    if (!takes)
        return 0;
    const int before = int(m_view.size());
    if (link < 0)
        for (int r = firstHeld; r < n; ++r)
            shownNow.push_back(r);
    const int added = int(shownNow.size());
    if (added == 0)
        return 0;
    // A view built again while rows were unread (a master's move) shows the
    // rows inserted meanwhile last, after every row read: rows read now go
    // in before them, where a view built from all rows would have them.
    int at = before;
    if (!m_lateRows.empty())
        while (at > 0 && std::binary_search(m_lateRows.begin(), m_lateRows.end(), m_view[at - 1]))
            --at;
    m_view.insert(m_view.begin() + at, shownNow.begin(), shownNow.end());
    m_unfiltered += added;
    if (at < before) {
        const int prev = m_cur;
        if (m_cur >= at)
            m_cur += added;
        if (m_insertedAt >= at)
            m_insertedAt += added;
        if (m_quietAppends) {
            m_appendedInside = true;
            return added;
        }
        emit rowsReset();
        emit currentChanged(prev, m_cur);
        return added;
    }
    if (!m_quietAppends)
        tellAppended(before, added);
    return added;
}

void Dataset::tellAppended(int first, int count)
{
    emit rowsAppended(first, count);
    if (first == 0) {
        // The first row shown becomes the current one, as at opening.
        m_cur = 0;
        m_bof = true;
        m_eof = false;
        emit currentChanged(-1, 0);
    } else if (m_eof) {
        m_eof = false;
    }
}

void Dataset::endReading()
{
    if (!m_stream)
        return;
    m_stream.reset();
    ReadScheduler::instance().remove(this);
    // The rows outlive the read: no room left over beyond what doubling keeps cheap.
    if (m_rows.capacity() - m_rows.size() > m_rows.size() / 8 + 16)
        m_rows.shrink_to_fit();
    if (m_view.capacity() - m_view.size() > m_view.size() / 8 + 16)
        m_view.shrink_to_fit();
    if (m_viewStale && !m_quietAppends && isActive())
        applyFilter(false);
    m_viewStale = false;
    emit readingFinished();
}

void Dataset::needRows(int count) const
{
    auto *self = const_cast<Dataset *>(this);
    if (!m_stream || int(m_view.size()) >= count)
        return;
    const WaitCursor wait;
    while (self->m_stream && int(m_view.size()) < count)
        self->readMore(true);
}

void Dataset::readAll()
{
    if (!m_stream)
        return;
    const WaitCursor wait;
    if (m_quietAppends) {
        // Within a rebuild of the view: only the rows are wanted.
        while (m_stream)
            readMore(true);
        return;
    }
    const bool appends = viewTakesAppends();
    const int before = int(m_view.size());
    const int prev = m_cur;
    m_appendedInside = false;
    {
        const QuietAppends quiet(m_quietAppends);
        while (m_stream)
            readMore(true);
    }
    if (!appends) {
        applyFilter(false);
        return;
    }
    if (m_appendedInside) {
        m_appendedInside = false;
        emit rowsReset();
        emit currentChanged(prev, m_cur);
        return;
    }
    const int added = int(m_view.size()) - before;
    if (added > 0)
        tellAppended(before, added);
}

bool Dataset::isEmpty() const
{
    needRows(1);
    return m_view.empty();
}

int Dataset::recordCount() const
{
    const_cast<Dataset *>(this)->readAll();
    return int(m_view.size());
}

int Dataset::unfilteredCount() const
{
    const_cast<Dataset *>(this)->readAll();
    return m_unfiltered;
}
