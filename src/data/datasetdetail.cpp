// A detail dataset following its master: the link, the rows shown for the
// master's current row, and the details settled before anything they follow
// changes.

#include "datasetimpl.h"

#include "datasource.h"
#include "errors.h"
#include "readscheduler.h"

#include <algorithm>

using namespace datasetimpl;

void Dataset::setMasterLink(DataSource *master, const QString &detailField, const QString &masterField)
{
    m_master = master;
    m_detailField = detailField;
    m_groups = LinkGroups(); // grouped by another field, if any
    m_masterField = masterField;
    if (!master)
        return;
    master->addDetail(this);
    auto changed = [this] { onMasterChanged(); };
    connect(master, &DataSource::datasetChanged, this, changed);
    connect(master, &DataSource::activeChanged, this, changed);
    connect(master, &DataSource::rowsReset, this, changed);
    connect(master, &DataSource::currentChanged, this, changed);
    connect(master, &DataSource::rowChanged, this, changed);
    connect(master, &DataSource::stateChanged, this, changed);
}

DataSource *Dataset::masterSource() const
{
    return m_master;
}

void Dataset::attachSource(DataSource *s)
{
    m_sources.append(s);
}

void Dataset::detachSource(DataSource *s)
{
    m_sources.removeAll(s);
}

QVariant Dataset::masterValue() const
{
    Dataset *ds = m_master ? m_master->dataset() : nullptr;
    if (!ds || !ds->isActive())
        return {};
    if (ds->isEmpty() || ds->state() == DatasetState::Insert)
        return {};
    const int f = ds->fieldIndex(m_masterField);
    return f < 0 ? QVariant() : ds->storedValueAt(f);
}

void Dataset::applyFilter(bool resetPosition, bool firstWhenGone)
{
    const bool linked = !m_detailField.isEmpty();
    const int link = linked ? fieldIndex(m_detailField) : -1;
    Dataset *master = m_master ? m_master->dataset() : nullptr;
    const bool filtered = link >= 0 && master && master->isActive();
    const QVariant mv = filtered ? masterValue() : QVariant();
    const bool filterChanged = filtered != m_filtered || !sameValue(mv, m_filterValue);
    // A detail opened before its master shows all rows in link order until
    // the master opens, which at start-up it does before anything looks:
    // until the master has first opened, that view waits for the rest of the
    // rows, built again if the master is still closed once all are read.
    // Otherwise every row must be there first.
    if (filtered)
        m_masterSeenOpen = true;
    m_viewStale = m_stream && link >= 0 && !filtered && master && !master->isActive() && !m_masterSeenOpen;
    if (m_stream && link >= 0 && !filtered && !m_viewStale) {
        const QuietAppends quiet(m_quietAppends);
        m_filtered = filtered;
        readAll();
    }

    const int keepRow = (m_cur >= 0 && m_cur < int(m_view.size())) ? m_view[m_cur] : -1;
    m_view.clear();
    if (link >= 0) {
        if (!m_groups.valid)
            buildLinkGroups(link);
        if (filtered) {
            if (!mv.isNull())
                if (const std::vector<int> *g = linkGroup(mv))
                    m_view = *g;
        } else {
            // All rows in the order of the link value, equal values in held
            // order: the groups in the order of their values.
            std::vector<std::pair<QVariant, const std::vector<int> *>> order;
            order.reserve(m_groups.numbers.size() + m_groups.texts.size());
            for (auto it = m_groups.numbers.cbegin(); it != m_groups.numbers.cend(); ++it)
                order.emplace_back(QVariant(it.key()), &it.value());
            for (auto it = m_groups.texts.cbegin(); it != m_groups.texts.cend(); ++it)
                order.emplace_back(QVariant(it.key()), &it.value());
            std::sort(order.begin(), order.end(),
                      [](const auto &a, const auto &b) { return lessValue(a.first, b.first); });
            m_view.reserve(m_rows.size());
            m_view.insert(m_view.end(), m_groups.empty.begin(), m_groups.empty.end());
            for (const auto &[value, rows] : order)
                m_view.insert(m_view.end(), rows->begin(), rows->end());
        }
    } else {
        const int n = int(m_rows.size());
        m_view.reserve(n);
        for (int i = 0; i < n; ++i)
            if (!m_rows[i].isEmpty() &&
                (m_lateRows.empty() || !std::binary_search(m_lateRows.begin(), m_lateRows.end(), i)))
                m_view.push_back(i);
        for (int i : m_lateRows)
            if (!m_rows[i].isEmpty())
                m_view.push_back(i);
    }
    m_filtered = filtered;
    m_filterValue = mv;
    arrangeView();
    if (m_stream && viewTakesAppends()) {
        // A screenful before it is shown, read now if it is not yet.
        const QuietAppends quiet(m_quietAppends);
        needRows(ReadScheduler::firstRows());
    }

    const int prev = m_cur;
    if (firstWhenGone && !resetPosition && !filterChanged) {
        placeCurrent(keepRow);
    } else if (resetPosition || filterChanged || keepRow < 0) {
        m_cur = m_view.empty() ? -1 : 0;
        m_bof = true;
        m_eof = m_view.empty();
    } else {
        auto it = std::find(m_view.begin(), m_view.end(), keepRow);
        if (it != m_view.end())
            m_cur = int(it - m_view.begin());
        else
            m_cur = m_view.empty() ? -1 : std::min(m_cur, int(m_view.size()) - 1);
        if (m_view.empty())
            m_bof = m_eof = true;
    }
    emit rowsReset();
    emit currentChanged(prev, m_cur);
}

void Dataset::onMasterChanged()
{
    if (!isActive())
        return;
    if (isEditing()) {
        // The master settles us before it changes anything; what is still
        // pending here came past that and is kept when anything was typed,
        // so only an untouched row goes.
        try {
            commitPendingTexts();
            if (m_modified)
                return;
            cancel();
        } catch (const TbError &) {
            return; // kept; its own post will tell what is wrong
        }
    }
    // Most master events (a changed value, a state) leave the filter as it
    // is; going through every held row again would cost the whole table.
    Dataset *master = m_master ? m_master->dataset() : nullptr;
    const int link = m_detailField.isEmpty() ? -1 : fieldIndex(m_detailField);
    const bool filtered = link >= 0 && master && master->isActive();
    if (filtered && m_filtered && sameValue(masterValue(), m_filterValue))
        return;
    applyFilter(false);
}

void Dataset::settleDetails()
{
    // By index: a post may attach or detach a source meanwhile.
    for (qsizetype i = 0; i < m_sources.size(); ++i)
        if (DataSource *src = m_sources.at(i))
            src->settleDetails();
}
