// The dataset's held rows: the rows as read (m_rows) and what is kept beside
// them to find them by, the key index other datasets share rows through and
// the link groups a detail follows its master by. The rest of the dataset
// reaches them through setRow(), heldValue() and heldRow().

#include "datasetimpl.h"

#include "rowcodec.h"

#include <algorithm>
#include <cmath>

using namespace datasetimpl;

namespace
{
// Keys a dense index may reach ahead of the rows it holds (four bytes each).
constexpr quint64 DenseKeysAhead = quint64(1) << 22;
} // namespace

namespace datasetimpl
{
// The open datasets, for one opening to find another holding the same rows.
std::vector<Dataset *> &openDatasets()
{
    static std::vector<Dataset *> all;
    return all;
}

void forget(Dataset *ds)
{
    std::vector<Dataset *> &all = openDatasets();
    all.erase(std::remove(all.begin(), all.end(), ds), all.end());
}
} // namespace datasetimpl

void RowSharing::begin(const std::vector<FieldDef> &fields)
{
    m_fields = fields;
    m_fieldCount = int(fields.size());
    lookAgain();
}

void RowSharing::lookAgain()
{
    std::vector<Holder> found;
    const QString table = m_reader->sourceTable();
    if (table.isEmpty()) {
        m_holders.clear();
        return;
    }
    for (Dataset *d : openDatasets()) {
        if ((d == m_reader && !m_withReader) || d->m_connection != m_reader->m_connection ||
            d->m_keyIndex < 0 || d->m_fields[d->m_keyIndex].kind != FieldKind::Integer ||
            d->m_table.compare(table, Qt::CaseInsensitive) != 0 || d->m_fields.size() != m_fields.size())
            continue;
        bool same = true;
        for (size_t i = 0; same && i < m_fields.size(); ++i)
            same = m_fields[i].kind == d->m_fields[i].kind &&
                   m_fields[i].name.compare(d->m_fields[i].name, Qt::CaseInsensitive) == 0;
        if (!same)
            continue;
        Holder h{d, d->m_keyIndex, -1};
        for (const Holder &old : m_holders)
            if (old.dataset == d)
                h.hint = old.hint;
        found.push_back(h);
    }
    // The one holding most first: it finds most.
    std::stable_sort(found.begin(), found.end(), [](const Holder &a, const Holder &b) {
        return a.dataset->m_rows.size() > b.dataset->m_rows.size();
    });
    m_holders = std::move(found);
}

const QByteArray *RowSharing::find(QByteArrayView row)
{
    for (Holder &h : m_holders) {
        Dataset *d = h.dataset;
        qint64 key = 0;
        if (!d || !d->isActive() || d->m_keyIndex != h.key || int(d->m_fields.size()) != m_fieldCount ||
            !rowcodec::integerAt(row, h.key, m_fieldCount, key))
            continue;
        if (const QByteArray *held = d->sharedRow(key, row, h.hint))
            return held;
    }
    return nullptr;
}

std::vector<int> *Dataset::linkGroup(const QVariant &v)
{
    if (v.isNull())
        return &m_groups.empty;
    bool ok = false;
    double d = v.toDouble(&ok);
    if (ok) {
        if (std::isnan(d))
            return nullptr; // equal to nothing, itself included
        if (d == 0)
            d = 0; // -0 and 0 are one value
        return &m_groups.numbers[d];
    }
    return &m_groups.texts[v.toString()];
}

void Dataset::buildLinkGroups(int link)
{
    m_groups = LinkGroups();
    m_groups.valid = true;
    const int fc = fieldCount();
    const FieldKind k = m_fields[link].kind;
    auto add = [&](int i) {
        if (m_rows[i].isEmpty())
            return;
        if (std::vector<int> *g = linkGroup(rowcodec::decode(m_rows[i], link, fc, k)))
            g->push_back(i);
    };
    if (m_lateRows.empty()) {
        for (int i = 0; i < int(m_rows.size()); ++i)
            add(i);
        return;
    }
    for (int i = 0; i < int(m_rows.size()); ++i)
        if (!std::binary_search(m_lateRows.begin(), m_lateRows.end(), i))
            add(i);
    for (int i : m_lateRows)
        add(i);
}

std::vector<int> *Dataset::groupOfRow(int row)
{
    const int link = m_groups.valid && !m_detailField.isEmpty() ? fieldIndex(m_detailField) : -1;
    if (link < 0 || m_rows[row].isEmpty())
        return nullptr;
    return linkGroup(heldValue(row, link));
}

void Dataset::ungroupRow(int row)
{
    if (std::vector<int> *g = groupOfRow(row)) {
        const auto it = std::lower_bound(g->begin(), g->end(), heldRank(row),
                                         [this](int r, qint64 k) { return heldRank(r) < k; });
        if (it != g->end() && *it == row)
            g->erase(it);
    }
}

void Dataset::groupRow(int row)
{
    if (std::vector<int> *g = groupOfRow(row))
        placeInGroup(*g, row);
}

void Dataset::placeInGroup(std::vector<int> &g, int row)
{
    // In held order, rows inserted while others were unread after them all.
    const qint64 rank = heldRank(row);
    if (g.empty() || heldRank(g.back()) < rank) {
        g.push_back(row); // most often: a row read or inserted last
        return;
    }
    const auto it =
        std::lower_bound(g.begin(), g.end(), rank, [this](int r, qint64 k) { return heldRank(r) < k; });
    if (it == g.end() || *it != row)
        g.insert(it, row);
}

void Dataset::setRow(int row, QByteArray bytes)
{
    ungroupRow(row);
    m_rows[row] = std::move(bytes);
    rowsChanged();
    groupRow(row);
}

void Dataset::extendKeyIndex(int firstHeld)
{
    if (!m_byKey.valid)
        return;
    const int fc = fieldCount();
    const int n = int(m_rows.size());
    qint64 k = 0;
    for (int r = firstHeld; r < n; ++r) {
        if (m_rows[r].isEmpty() || !rowcodec::integerAt(m_rows[r], m_keyIndex, fc, k))
            continue;
        if (!m_byKey.dense.empty()) {
            const quint64 at = quint64(k) - quint64(m_byKey.base);
            if (k >= m_byKey.base && at < m_byKey.dense.size()) {
                m_byKey.dense[at] = r;
                continue;
            }
            // Rows read later mostly carry the keys that follow; a result in
            // another order spreads over the keys of the table from its start.
            if (k >= m_byKey.base && at < std::max<quint64>(quint64(n) * 2 + 64, DenseKeysAhead)) {
                m_byKey.dense.resize(size_t(at + 1), -1);
                m_byKey.dense[at] = r;
                continue;
            }
        } else if (!m_byKey.sorted.empty() && m_byKey.sorted.back().first < k) {
            m_byKey.sorted.emplace_back(k, r);
            continue;
        }
        m_byKey = KeyIndex(); // built again when next asked
        return;
    }
}

void Dataset::buildKeyIndex()
{
    m_byKey = KeyIndex();
    m_byKey.valid = true;
    const int fc = fieldCount();
    const int n = int(m_rows.size());
    qint64 lo = 0, hi = 0, k = 0;
    qsizetype keyed = 0;
    for (int r = 0; r < n; ++r) {
        if (m_rows[r].isEmpty() || !rowcodec::integerAt(m_rows[r], m_keyIndex, fc, k))
            continue;
        lo = keyed ? std::min(lo, k) : k;
        hi = keyed ? std::max(hi, k) : k;
        ++keyed;
    }
    if (keyed == 0)
        return;
    // Four bytes a key while at most every other key is missing: no larger
    // than the pairs, and a lookup is one step.
    // Also dense over the keys of a table still being read, from 0: the rows
    // that come later fill it in, in whatever order they come.
    const bool fromZero =
        lo >= 0 && (quint64(hi) < quint64(keyed) * 2 + 64 || (m_stream && quint64(hi) < DenseKeysAhead));
    if (fromZero || quint64(hi) - quint64(lo) < quint64(keyed) * 2 + 64) {
        const qint64 base = fromZero ? 0 : lo;
        m_byKey.base = base;
        m_byKey.dense.assign(size_t(quint64(hi) - quint64(base) + 1), -1);
        for (int r = 0; r < n; ++r)
            if (!m_rows[r].isEmpty() && rowcodec::integerAt(m_rows[r], m_keyIndex, fc, k))
                m_byKey.dense[size_t(quint64(k) - quint64(base))] = r;
        return;
    }
    m_byKey.sorted.reserve(size_t(keyed));
    for (int r = 0; r < n; ++r)
        if (!m_rows[r].isEmpty() && rowcodec::integerAt(m_rows[r], m_keyIndex, fc, k))
            m_byKey.sorted.emplace_back(k, r);
    std::stable_sort(m_byKey.sorted.begin(), m_byKey.sorted.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
}

const QByteArray *Dataset::sharedRow(qint64 key, QByteArrayView row, qsizetype &hint)
{
    if (!m_byKey.valid)
        buildKeyIndex();
    int found = -1;
    if (!m_byKey.dense.empty()) {
        const quint64 at = quint64(key) - quint64(m_byKey.base);
        if (key >= m_byKey.base && at < m_byKey.dense.size())
            found = m_byKey.dense[at];
    } else {
        const auto &keys = m_byKey.sorted;
        qsizetype at = hint + 1;
        if (at < 0 || at >= qsizetype(keys.size()) || keys[at].first != key) {
            const auto it = std::lower_bound(keys.begin(), keys.end(), key,
                                             [](const auto &e, qint64 k) { return e.first < k; });
            if (it == keys.end() || it->first != key)
                return nullptr;
            at = it - keys.begin();
        }
        hint = at;
        found = keys[at].second;
    }
    if (found < 0)
        return nullptr;
    const QByteArray &held = m_rows[found];
    return QByteArrayView(held) == row ? &held : nullptr;
}

QVariant Dataset::heldValue(int row, int field) const
{
    return rowcodec::decode(m_rows[row], field, fieldCount(), m_fields[field].kind);
}
