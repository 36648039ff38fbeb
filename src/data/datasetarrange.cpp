// The dataset's rows sorted and filtered as a grid asks, within what its
// master shows.

#include "dataset.h"

#include "errors.h"
#include "rowarrange.h"
#include "textfold.h"
#include "waitcursor.h"

#include <algorithm>

// Narrows and orders the row numbers in m_view, while the rows in m_rows stay where they are.
// applyFilter builds m_view from the master link and then runs arrangeView, so the text filter and
// the sort work only on what that link leaves, the filter first. The public setters settle pending
// edits, read the remaining rows when a sort or filter is being set, and then rebuild the view or
// sort it again in place.
void Dataset::arrangeView()
{
    m_unfiltered = int(m_view.size());
    if (!m_foldedFilter.isEmpty())
        m_view = rowarrange::matching(m_rows, m_fields, m_view, m_foldedFilter);
    if (m_sortField >= 0 && m_sortField < fieldCount() && m_view.size() > 1)
        rowarrange::sort(m_rows, m_fields, m_view, m_sortField, m_sortOrder == Qt::DescendingOrder);
}

// keepRow is an index into m_rows, not a view position, so it survives reordering: with 9 kept and
// a view of 7, 3, 9, m_cur becomes 2. A negative or vanished row falls back to the first one, or
// to -1 in an empty view.
void Dataset::placeCurrent(int keepRow)
{
    const int n = int(m_view.size());
    const auto it = keepRow < 0 ? m_view.end() : std::find(m_view.begin(), m_view.end(), keepRow);
    if (it != m_view.end()) {
        m_cur = int(it - m_view.begin());
        // The flags still hold only where the row still is at that end.
        m_bof = m_bof && m_cur == 0;
        m_eof = m_eof && m_cur == n - 1;
    } else {
        m_cur = n == 0 ? -1 : 0;
        m_bof = true;
        m_eof = n == 0;
    }
}

void Dataset::resetSortAndFilter()
{
    const bool was = m_sortField >= 0 || !m_textFilter.isEmpty();
    m_sortField = -1;
    m_sortOrder = Qt::AscendingOrder;
    m_textFilter.clear();
    m_foldedFilter.clear();
    if (was)
        emit sortAndFilterChanged();
}

void Dataset::sortBy(const QString &field, Qt::SortOrder order)
{
    sortByField(requireField(field), order);
}

void Dataset::sortByField(int field, Qt::SortOrder order)
{
    requireActive();
    if (field < -1 || field >= fieldCount())
        throw DatasetError(name(), QStringLiteral("Нет поля номер %1").arg(field));
    settleDetails();
    settle();
    const WaitCursor wait;
    if (field >= 0)
        readAll();
    // Must be worked out before m_sortField is overwritten. Sorting reordered m_view itself, so
    // only a rebuild brings the unsorted order back.
    const bool toStatementOrder = field < 0 && m_sortField >= 0;
    m_sortField = field;
    m_sortOrder = order;
    if (toStatementOrder) {
        applyFilter(false, true);
    } else if (field >= 0) {
        // The rows shown are sorted again as they are: the filter stays.
        const int keepRow = heldCurrent();
        const int prev = m_cur;
        if (m_view.size() > 1)
            rowarrange::sort(m_rows, m_fields, m_view, m_sortField, m_sortOrder == Qt::DescendingOrder);
        placeCurrent(keepRow);
        emit rowsReset();
        emit currentChanged(prev, m_cur);
    }
    emit sortAndFilterChanged();
}

void Dataset::setTextFilter(const QString &text)
{
    requireActive();
    if (text == m_textFilter)
        return;
    settleDetails();
    settle();
    const WaitCursor wait;
    if (!text.isEmpty())
        readAll();
    // Assigned after readAll, so an exception while reading leaves the previous filter in force.
    m_textFilter = text;
    m_foldedFilter = textfold::folded(text);
    applyFilter(false, true);
    emit sortAndFilterChanged();
}

void Dataset::clearSortAndFilter()
{
    requireActive();
    if (m_sortField < 0 && m_textFilter.isEmpty())
        return;
    settleDetails();
    settle();
    const WaitCursor wait;
    resetSortAndFilter();
    applyFilter(false, true);
}
