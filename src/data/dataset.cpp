#include "dataset.h"

#include "blockfetch.h"
#include "connection.h"
#include "datasource.h"
#include "desklocale.h"
#include "errors.h"
#include "rowarrange.h"
#include "textfold.h"
#include "waitcursor.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cmath>

namespace
{
const QString NotEditing = QStringLiteral("Набор данных не находится в режиме редактирования или вставки");

// The ODBC driver for SQLite reports Cyrillic column names with junk after a NUL.
QString cleanName(QString name)
{
    const qsizetype nul = name.indexOf(QChar(0));
    if (nul >= 0)
        name.truncate(nul);
    return name;
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    bool okA = false, okB = false;
    const double x = a.toDouble(&okA), y = b.toDouble(&okB);
    if (okA && okB)
        return x == y;
    return a.toString() == b.toString();
}

bool lessValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && !b.isNull();
    bool okA = false, okB = false;
    const double x = a.toDouble(&okA), y = b.toDouble(&okB);
    if (okA && okB)
        return x < y;
    return a.toString() < b.toString();
}

// The default locale, which useDeskLocale() chooses at start.
QLocale displayLocale()
{
    QLocale l;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l;
}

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

QDate fixTwoDigitYear(QDate d, const QString &format)
{
    // "yy" reads as 19yy; a desk register of this age means 1950–2049.
    if (d.isValid() && !format.contains(QLatin1String("yyyy")) && d.year() < 1950)
        d = d.addYears(100);
    return d;
}
} // namespace

// Offers a dataset reading rows those that an open dataset of the same table
// on the same connection already holds: found by the table's integer key,
// taken only when byte for byte the same. Rows are never changed in place
// (a write replaces its own dataset's row), so sharing one changes nothing
// either dataset shows.
class RowSharing : public blockfetch::RowPool
{
  public:
    explicit RowSharing(Dataset *reader) : m_reader(reader) {}

    void begin(const std::vector<FieldDef> &fields) override
    {
        m_holder = nullptr;
        m_hint = -1;
        m_fieldCount = int(fields.size());
        const QString table = m_reader->sourceTable();
        if (table.isEmpty())
            return;
        for (Dataset *d : openDatasets()) {
            if (d->m_connection != m_reader->m_connection || d->m_keyIndex < 0 ||
                d->m_fields[d->m_keyIndex].kind != FieldKind::Integer ||
                d->m_table.compare(table, Qt::CaseInsensitive) != 0 || d->m_fields.size() != fields.size())
                continue;
            bool same = true;
            for (size_t i = 0; same && i < fields.size(); ++i)
                same = fields[i].kind == d->m_fields[i].kind &&
                       fields[i].name.compare(d->m_fields[i].name, Qt::CaseInsensitive) == 0;
            if (same && (!m_holder || d->m_rows.size() > m_holder->m_rows.size()))
                m_holder = d;
        }
    }

    const QByteArray *find(QByteArrayView row) override
    {
        qint64 key = 0;
        if (!m_holder || !rowcodec::integerAt(row, m_holder->m_keyIndex, m_fieldCount, key))
            return nullptr;
        return m_holder->sharedRow(key, row, m_hint);
    }

  private:
    Dataset *m_reader;
    Dataset *m_holder = nullptr;
    int m_fieldCount = 0;
    qsizetype m_hint = -1;
};

Dataset::Dataset(Kind kind, const QString &objectName, Connection *connection, QObject *parent)
    : QObject(parent), m_kind(kind), m_connection(connection)
{
    setObjectName(objectName);
    if (connection)
        connect(connection, &Connection::aboutToClose, this, [this] { m_prepared.clear(); });
}

Dataset::~Dataset()
{
    forget(this);
}

void Dataset::setTableName(const QString &table)
{
    close();
    m_table = table;
}

void Dataset::clearSql()
{
    close();
    m_sql.clear();
}

void Dataset::addSql(const QString &text)
{
    close();
    m_sql.append(text);
}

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

// ---- opening and closing

QString Dataset::statement() const
{
    if (m_kind == Kind::Query)
        return sqlText();
    return QStringLiteral("SELECT * FROM ") + m_table;
}

void Dataset::throwDb(const QSqlQuery &q, const QString &sql) const
{
    throwDbMessage(databaseMessage(q.lastError()), sql);
}

void Dataset::throwDbMessage(QString msg, const QString &sql) const
{
    throw m_connection->failure(std::move(msg), sql);
}

void Dataset::open()
{
    if (isActive())
        return;
    if (m_kind == Kind::Table && m_table.isEmpty())
        throw DatasetError(name(), QStringLiteral("Не задано имя таблицы"));
    if (m_kind == Kind::Query && sqlText().trimmed().isEmpty())
        throw DatasetError(name(), QStringLiteral("Не задан текст запроса"));
    settleDetails();
    m_connection->ensureOpen();
    const WaitCursor wait;

    const QString sql = statement();
    const QString fault = m_connection->dialect().statementTextFault(sql);
    if (!fault.isEmpty())
        throw DatasetError(name(), fault + QStringLiteral("; запрос не выполнен"));
    const QString rewritten = m_connection->dialect().rewrite(sql);
    blockfetch::Result fetched;
    blockfetch::Outcome outcome = blockfetch::Outcome::Unsuitable;
    RowSharing sharing(this);
    try {
        outcome = blockfetch::run(m_connection->database(), rewritten, fetched, &sharing);
    } catch (const DatabaseError &e) {
        throwDbMessage(e.message(), sql);
    }
    rowsReplaced();
    if (outcome == blockfetch::Outcome::NoResultSet)
        throw DatasetError(name(), QStringLiteral("CommandText does not return a result set"));
    if (outcome == blockfetch::Outcome::Done) {
        m_fields = std::move(fetched.fields);
        m_rows = std::move(fetched.rows);
    } else {
        // A connection the block reader cannot read (nothing has run yet).
        QSqlQuery q(m_connection->database());
        q.setForwardOnly(true);
        if (!q.exec(rewritten))
            throwDb(q, sql);
        if (!q.isSelect())
            throw DatasetError(name(), QStringLiteral("CommandText does not return a result set"));
        const QSqlRecord rec = q.record();
        m_fields.clear();
        for (int i = 0; i < rec.count(); ++i)
            m_fields.push_back({cleanName(rec.fieldName(i)), rowcodec::kindOf(rec.field(i).metaType())});
        m_rows.clear();
        sharing.begin(m_fields);
        readRows(q, sharing);
        q.finish();
    }
    detectKey();
    openDatasets().push_back(this);

    clearBuffer();
    m_state = DatasetState::Browse;
    m_filterValue = QVariant();
    resetSortAndFilter();
    applyFilter(true);
    emit activeChanged(true);
    emit stateChanged(m_state);
}

void Dataset::readRows(QSqlQuery &q, RowSharing &sharing)
{
    const int n = int(m_fields.size());
    std::vector<QVariant> vals(n);
    while (q.next()) {
        for (int i = 0; i < n; ++i)
            vals[i] = q.isNull(i) ? QVariant() : q.value(i);
        const QByteArray row = rowcodec::encode(vals, m_fields);
        const QByteArray *held = sharing.find(row);
        m_rows.push_back(held ? *held : row);
    }
    if (q.lastError().isValid())
        throwDb(q, statement());
}

QString Dataset::sourceTable() const
{
    if (m_kind == Kind::Table)
        return m_table;
    // A plain select from one table can be written back like the table itself.
    static const QRegularExpression single(
        QStringLiteral(R"(^\s*select\s+.+?\s+from\s+([^\s,;()]+)\s*(?:(?:where|order\s+by)\s.*)?;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression multi(QStringLiteral(R"(\b(join|union|group\s+by|having|distinct)\b)"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QString text = sqlText();
    const auto m = single.match(text);
    if (m.hasMatch() && !multi.match(text).hasMatch())
        return m.captured(1);
    return {};
}

void Dataset::detectKey()
{
    m_keyField.clear();
    m_keyIndex = -1;
    const QString table = sourceTable();
    if (table.isEmpty())
        return;
    const QSqlIndex pk = m_connection->database().primaryIndex(table);
    if (pk.count() != 1)
        return;
    const int idx = fieldIndex(cleanName(pk.fieldName(0)));
    if (idx < 0)
        return;
    m_table = table;
    m_keyField = m_fields[idx].name;
    m_keyIndex = idx;
}

void Dataset::close()
{
    if (!isActive())
        return;
    // Our own pending change goes; a detail's is settled while it still
    // knows the row it belongs to, and a refused post keeps us open.
    settleDetails();
    forget(this);
    m_state = DatasetState::Inactive;
    resetSortAndFilter();
    clearBuffer();
    m_rows.clear();
    m_rows.shrink_to_fit();
    rowsReplaced();
    m_view.clear();
    m_view.shrink_to_fit();
    m_cur = -1;
    m_bof = m_eof = true;
    if (m_kind == Kind::Query)
        m_keyField.clear(), m_keyIndex = -1;
    m_prepared.clear(); // the columns may differ when it opens again
    emit rowsReset();
    emit activeChanged(false);
    emit stateChanged(m_state);
}

void Dataset::requireActive() const
{
    if (!isActive())
        throw DatasetError(name(),
                           QStringLiteral("Операция не может быть выполнена над закрытым набором данных"));
}

void Dataset::requireEditing() const
{
    requireActive();
    if (!isEditing())
        throw DatasetError(name(), NotEditing);
}

// ---- the master-detail link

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
            if (!m_rows[i].isEmpty())
                m_view.push_back(i);
    }
    m_filtered = filtered;
    m_filterValue = mv;
    arrangeView();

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

void Dataset::arrangeView()
{
    m_unfiltered = int(m_view.size());
    if (!m_foldedFilter.isEmpty())
        m_view = rowarrange::matching(m_rows, m_fields, m_view, m_foldedFilter);
    if (m_sortField >= 0 && m_sortField < fieldCount() && m_view.size() > 1)
        rowarrange::sort(m_rows, m_fields, m_view, m_sortField, m_sortOrder == Qt::DescendingOrder);
}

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
    for (int i = 0; i < int(m_rows.size()); ++i) {
        if (m_rows[i].isEmpty())
            continue;
        if (std::vector<int> *g = linkGroup(rowcodec::decode(m_rows[i], link, fc, k)))
            g->push_back(i);
    }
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
        const auto it = std::lower_bound(g->begin(), g->end(), row);
        if (it != g->end() && *it == row)
            g->erase(it);
    }
}

void Dataset::groupRow(int row)
{
    if (std::vector<int> *g = groupOfRow(row)) {
        const auto it = std::lower_bound(g->begin(), g->end(), row);
        if (it == g->end() || *it != row)
            g->insert(it, row);
    }
}

void Dataset::setRow(int row, QByteArray bytes)
{
    ungroupRow(row);
    m_rows[row] = std::move(bytes);
    rowsChanged();
    groupRow(row);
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

// ---- moving

void Dataset::setCurrent(int index, bool bof, bool eof)
{
    const int prev = m_cur;
    m_cur = index;
    m_bof = bof;
    m_eof = eof;
    emit currentChanged(prev, m_cur);
}

void Dataset::addPendingTextSource(PendingTextSource *s)
{
    m_textSources.push_back(s);
}

void Dataset::removePendingTextSource(PendingTextSource *s)
{
    std::erase(m_textSources, s);
}

void Dataset::commitPendingTexts()
{
    if (!isEditing())
        return;
    const auto sources = m_textSources; // a source may unregister while committing
    for (PendingTextSource *s : sources)
        s->commitPendingText();
}

void Dataset::settle()
{
    if (!isEditing())
        return;
    commitPendingTexts();
    if (m_modified)
        post();
    else
        cancel();
}

bool Dataset::beginMove()
{
    requireActive();
    settleDetails();
    settle();
    if (!m_view.empty())
        return true;
    setCurrent(-1, true, true);
    return false;
}

void Dataset::first()
{
    if (beginMove())
        setCurrent(0, true, false);
}

void Dataset::next()
{
    if (!beginMove())
        return;
    const int n = int(m_view.size());
    if (m_cur >= n - 1)
        setCurrent(n - 1, false, true);
    else
        setCurrent(m_cur + 1, false, false);
}

void Dataset::prior()
{
    if (!beginMove())
        return;
    if (m_cur <= 0)
        setCurrent(0, true, false);
    else
        setCurrent(m_cur - 1, false, false);
}

void Dataset::last()
{
    if (beginMove())
        setCurrent(int(m_view.size()) - 1, false, true);
}

void Dataset::moveTo(int index)
{
    requireActive();
    if (index == m_cur || index < 0 || index >= int(m_view.size()))
        return;
    settleDetails();
    const bool droppedInsert = m_state == DatasetState::Insert && !m_modified;
    const int insertedAt = m_insertedAt;
    settle();
    if (droppedInsert && index > insertedAt)
        --index;
    if (index >= int(m_view.size()))
        index = int(m_view.size()) - 1;
    setCurrent(index, false, false);
}

// ---- editing

void Dataset::setState(DatasetState s)
{
    if (m_state == s)
        return;
    m_state = s;
    emit stateChanged(s);
}

void Dataset::clearBuffer()
{
    m_buffer.clear();
    m_original.clear();
    m_changed.clear();
    m_modified = false;
    m_insertedAt = -1;
}

void Dataset::loadBuffer()
{
    const int n = fieldCount();
    m_buffer.assign(n, QVariant());
    if (m_cur >= 0)
        for (int i = 0; i < n; ++i)
            m_buffer[i] = heldValue(m_view[m_cur], i);
    m_original = m_buffer;
    m_changed.assign(n, false);
    m_modified = false;
}

void Dataset::edit()
{
    requireActive();
    if (isEditing())
        return;
    if (m_view.empty()) {
        insert();
        return;
    }
    if (!canModify())
        throw DatasetError(name(), QStringLiteral("Набор данных открыт только для чтения"));
    settleDetails();
    loadBuffer();
    setState(DatasetState::Edit);
}

void Dataset::beginInsert()
{
    requireActive();
    if (!canModify())
        throw DatasetError(name(), QStringLiteral("Набор данных открыт только для чтения"));
    settleDetails();
    settle();
}

void Dataset::insert()
{
    beginInsert();
    insertAt(m_cur < 0 ? 0 : m_cur);
}

void Dataset::append()
{
    beginInsert();
    insertAt(int(m_view.size()));
}

void Dataset::insertAt(int p)
{
    m_rows.push_back(rowcodec::emptyRow(fieldCount()));
    rowsChanged();
    groupRow(int(m_rows.size()) - 1);
    m_view.insert(m_view.begin() + p, int(m_rows.size()) - 1);
    ++m_unfiltered;
    const int prev = m_cur;
    m_cur = p;
    m_bof = m_eof = false;
    m_buffer.assign(fieldCount(), QVariant());
    m_original = m_buffer;
    m_changed.assign(fieldCount(), false);
    m_modified = false;
    m_insertedAt = p;
    // A new detail row belongs to the master's current row.
    const int link = m_detailField.isEmpty() ? -1 : fieldIndex(m_detailField);
    if (link >= 0 && m_filtered && !m_filterValue.isNull()) {
        m_buffer[link] = rowcodec::convert(m_filterValue, m_fields[link].kind);
        m_changed[link] = true;
    }
    m_state = DatasetState::Insert;
    emit rowInserted(p);
    emit currentChanged(prev, m_cur);
    emit stateChanged(m_state);
}

void Dataset::cancel()
{
    requireActive();
    if (isEditing())
        settleDetails();
    if (m_state == DatasetState::Insert) {
        const int p = m_insertedAt;
        m_view.erase(m_view.begin() + p);
        --m_unfiltered;
        ungroupRow(int(m_rows.size()) - 1);
        m_rows.pop_back();
        rowsChanged();
        clearBuffer();
        const int prev = m_cur;
        const int n = int(m_view.size());
        m_cur = n == 0 ? -1 : std::min(p, n - 1);
        if (n == 0)
            m_bof = m_eof = true;
        m_state = DatasetState::Browse;
        emit rowRemoved(p);
        emit currentChanged(prev, m_cur);
        emit stateChanged(m_state);
    } else if (m_state == DatasetState::Edit) {
        clearBuffer();
        m_state = DatasetState::Browse;
        emit rowChanged(m_cur);
        emit fieldChanged(-1);
        emit stateChanged(m_state);
    }
}

void Dataset::post()
{
    postWith({});
}

void Dataset::postWith(const std::function<void()> &alsoStore)
{
    requireEditing();
    settleDetails();
    commitPendingTexts();
    const bool writes = m_state == DatasetState::Insert || m_modified;
    if (writes || alsoStore)
        m_connection->ensureOpen();
    const WaitCursor wait;
    std::optional<RowChange> change;
    if (m_storeHook && writes) {
        change.emplace();
        if (m_state == DatasetState::Edit)
            change->before = m_original;
    }
    if (alsoStore || change) {
        QSqlDatabase db = m_connection->database();
        // What a write changes in memory before it is known to have stuck.
        const int row = m_view[m_state == DatasetState::Insert ? m_insertedAt : m_cur];
        const QByteArray heldRow = m_rows[row];
        const std::vector<QVariant> buffer = m_buffer;
        if (!db.transaction())
            throwDbMessage(databaseMessage(db.lastError()), QString());
        try {
            if (m_state == DatasetState::Insert)
                writeInsert();
            else if (m_modified)
                writeUpdate();
            if (change) {
                change->after = m_buffer; // with the key a new row was given
                m_storeHook->storing(*this, *change);
            }
            if (alsoStore)
                alsoStore();
            if (!db.commit())
                throwDbMessage(databaseMessage(db.lastError()), QString());
        } catch (...) {
            db.rollback();
            setRow(row, heldRow);
            m_buffer = buffer;
            throw;
        }
    } else if (m_state == DatasetState::Insert) {
        writeInsert();
    } else if (m_modified) {
        writeUpdate();
    }
    clearBuffer();
    m_state = DatasetState::Browse;
    emit rowChanged(m_cur);
    emit fieldChanged(-1);
    emit stateChanged(m_state);
    if (change)
        m_storeHook->stored(*this, *change);
}

void Dataset::throwConflict(const QVariant &key, const QString &notDone) const
{
    const SqlDialect &d = m_connection->dialect();
    QSqlQuery c(m_connection->database());
    const QString csql =
        QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2=?").arg(m_table, d.quoteIdentifier(m_keyField));
    c.prepare(csql);
    c.addBindValue(d.toStorage(key));
    const bool exists = c.exec() && c.next() && c.value(0).toLongLong() > 0;
    if (!exists)
        throw ConflictError(name(), QStringLiteral("Запись удалена другим пользователем; ") + notDone);
    throw ConflictError(name(), QStringLiteral("Запись изменена другим пользователем после того, как была "
                                               "прочитана; %1. Обновите данные, чтобы увидеть новые значения")
                                    .arg(notDone));
}

QString Dataset::selectList() const
{
    const SqlDialect &d = m_connection->dialect();
    QStringList cols;
    for (const FieldDef &f : m_fields)
        cols << d.quoteIdentifier(f.name);
    return cols.join(u',');
}

void Dataset::writeInsert()
{
    m_connection->ensureOpen();
    const SqlDialect &d = m_connection->dialect();
    QStringList cols;
    QVariantList values;
    for (int i = 0; i < fieldCount(); ++i) {
        if (i == m_keyIndex && m_buffer[i].isNull())
            continue; // the database gives the key
        if (m_buffer[i].isNull() && !m_changed[i])
            continue;
        cols << m_fields[i].name;
        values << d.toStorage(m_buffer[i]);
    }
    QSqlDatabase db = m_connection->database();
    const QString sql = d.insertStatement(m_table, cols, m_keyField);
    QSqlQuery &q = prepared(sql);
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec()) {
        const QSqlError e = q.lastError();
        m_prepared.remove(sql);
        throwDbMessage(databaseMessage(e), sql);
    }
    QVariant key = m_buffer[m_keyIndex];
    if (key.isNull())
        key = d.generatedKey(db, q, m_keyField);
    q.finish();
    const int row = m_view[m_insertedAt];
    m_buffer[m_keyIndex] = rowcodec::convert(key, m_fields[m_keyIndex].kind);
    setRow(row, rowcodec::encode(m_buffer, m_fields));
    rereadRow(row, key);
}

void Dataset::writeUpdate()
{
    m_connection->ensureOpen();
    const SqlDialect &d = m_connection->dialect();
    QStringList sets, where;
    QVariantList values, checks;
    for (int i = 0; i < fieldCount(); ++i) {
        if (m_changed[i]) {
            sets << d.quoteIdentifier(m_fields[i].name) + QStringLiteral("=?");
            values << d.toStorage(m_buffer[i]);
        }
    }
    if (sets.isEmpty())
        return;
    for (int i = 0; i < fieldCount(); ++i) {
        // Only what we change is checked: a colleague's change to another
        // field survives our post, one to the same field refuses it.
        if (m_changed[i])
            where << d.unchangedCondition(d.quoteIdentifier(m_fields[i].name), m_fields[i].kind,
                                          m_original[i], checks);
    }
    const QVariant key = m_original[m_keyIndex];
    const QString keyCol = d.quoteIdentifier(m_keyField);
    const QString sql =
        QStringLiteral("UPDATE %1 SET %2 WHERE %3=?%4")
            .arg(m_table, sets.join(u','), keyCol,
                 where.isEmpty() ? QString() : QStringLiteral(" AND ") + where.join(QLatin1String(" AND ")));
    QSqlDatabase db = m_connection->database();
    QSqlQuery q(db);
    if (!q.prepare(sql))
        throwDb(q, sql);
    for (const QVariant &v : std::as_const(values))
        q.addBindValue(v);
    q.addBindValue(d.toStorage(key));
    for (const QVariant &v : std::as_const(checks))
        q.addBindValue(v);
    if (!q.exec())
        throwDb(q, sql);
    if (q.numRowsAffected() == 0)
        throwConflict(key, QStringLiteral("изменения не записаны"));
    const int row = m_view[m_cur];
    setRow(row, rowcodec::encode(m_buffer, m_fields));
    rereadRow(row, m_buffer[m_keyIndex]);
}

void Dataset::writeDelete(int row)
{
    const SqlDialect &d = m_connection->dialect();
    const QString sql =
        QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(m_table, d.quoteIdentifier(m_keyField));
    QSqlQuery q(m_connection->database());
    if (!q.prepare(sql))
        throwDb(q, sql);
    q.addBindValue(d.toStorage(heldValue(row, m_keyIndex)));
    if (!q.exec())
        throwDb(q, sql);
}

void Dataset::refreshCurrentRow()
{
    requireActive();
    if (m_cur < 0 || m_keyIndex < 0 || isEditing())
        return;
    m_connection->ensureOpen();
    const int row = m_view[m_cur];
    rereadRow(row, heldValue(row, m_keyIndex));
    emit rowChanged(m_cur);
    emit fieldChanged(-1);
}

void Dataset::refreshRow(const QVariant &key)
{
    if (!isActive() || m_keyIndex < 0 || key.isNull())
        return;
    // Mostly the current row: the others are looked through only if not.
    int at = m_cur >= 0 && sameValue(heldValue(m_view[m_cur], m_keyIndex), key) ? m_cur : -1;
    for (int i = 0; i < int(m_view.size()) && at < 0; ++i)
        if (sameValue(heldValue(m_view[i], m_keyIndex), key))
            at = i;
    if (at < 0 || (at == m_cur && m_state == DatasetState::Insert))
        return;
    m_connection->ensureOpen();
    const int row = m_view[at];
    rereadRow(row, key);
    if (at == m_cur && m_state == DatasetState::Edit) {
        for (int i = 0; i < fieldCount(); ++i) {
            m_original[i] = heldValue(row, i);
            if (!m_changed[i])
                m_buffer[i] = m_original[i];
        }
    }
    emit rowChanged(at);
    if (at == m_cur)
        emit fieldChanged(-1);
}

void Dataset::rereadRow(int row, const QVariant &key)
{
    const SqlDialect &d = m_connection->dialect();
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3=?")
                            .arg(selectList(), m_table, d.quoteIdentifier(m_keyField));
    QSqlQuery *found = nullptr;
    try {
        found = &prepared(sql);
    } catch (const TbError &) {
        return; // the row as we wrote it stays
    }
    QSqlQuery &q = *found;
    q.bindValue(0, d.toStorage(key));
    if (!q.exec() || !q.next()) {
        q.finish();
        return; // the row as we wrote it stays
    }
    std::vector<QVariant> vals(fieldCount());
    for (int i = 0; i < fieldCount(); ++i)
        vals[i] = q.isNull(i) ? QVariant() : q.value(i);
    // A cursor left open would hold SQLite's read lock.
    q.finish();
    setRow(row, rowcodec::encode(vals, m_fields));
}

QSqlQuery &Dataset::prepared(const QString &sql)
{
    auto it = m_prepared.find(sql);
    if (it != m_prepared.end())
        return *it;
    QSqlQuery q(m_connection->database());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throwDb(q, sql);
    return *m_prepared.insert(sql, std::move(q));
}

void Dataset::remove()
{
    requireActive();
    if (m_state == DatasetState::Insert) {
        cancel();
        return;
    }
    if (m_view.empty())
        throw DatasetError(name(), QStringLiteral("Невозможно выполнить операцию над пустым набором данных"));
    if (!canModify())
        throw DatasetError(name(), QStringLiteral("Набор данных открыт только для чтения"));
    settleDetails();
    if (m_state == DatasetState::Edit)
        cancel();
    m_connection->ensureOpen();
    const WaitCursor wait;
    const int row = m_view[m_cur];
    std::optional<RowChange> change;
    if (m_storeHook) {
        QSqlDatabase db = m_connection->database();
        change.emplace();
        for (int i = 0; i < fieldCount(); ++i)
            change->before.push_back(heldValue(row, i));
        if (!db.transaction())
            throwDbMessage(databaseMessage(db.lastError()), QString());
        try {
            writeDelete(row);
            m_storeHook->storing(*this, *change);
            if (!db.commit())
                throwDbMessage(databaseMessage(db.lastError()), QString());
        } catch (...) {
            db.rollback();
            throw;
        }
    } else {
        writeDelete(row);
    }
    setRow(row, QByteArray());
    const int p = m_cur;
    m_view.erase(m_view.begin() + p);
    --m_unfiltered;
    const int n = int(m_view.size());
    m_cur = n == 0 ? -1 : std::min(p, n - 1);
    m_bof = n == 0;
    m_eof = n == 0;
    emit rowRemoved(p);
    emit currentChanged(p, m_cur);
    if (change)
        m_storeHook->stored(*this, *change);
}

std::vector<int> Dataset::columnsByName(const QStringList &names) const
{
    std::vector<int> map(fieldCount(), -1); // our field -> column of the new result
    for (int i = 0; i < fieldCount(); ++i)
        for (int j = 0; j < int(names.size()); ++j)
            if (names[j].compare(m_fields[i].name, Qt::CaseInsensitive) == 0)
                map[i] = j;
    return map;
}

void Dataset::refresh()
{
    requireActive();
    settleDetails();
    settle();
    if (m_keyIndex < 0) {
        // Nothing to match rows by: run the statement again.
        const int at = m_cur;
        close();
        open();
        if (at > 0 && at < int(m_view.size()))
            setCurrent(at, false, false);
        return;
    }
    m_connection->ensureOpen();
    const WaitCursor wait;
    const QString sql = statement();
    const QString rewritten = m_connection->dialect().rewrite(sql);
    const int fc = fieldCount();
    const FieldKind keyKind = m_fields[m_keyIndex].kind;
    auto keyOf = [&](const QByteArray &row) {
        return rowcodec::decode(row, m_keyIndex, fc, keyKind).toString().toUtf8();
    };
    QHash<QByteArray, QByteArray> fresh;

    // A row read again as it was is kept as the one already held.
    blockfetch::Result fetched;
    blockfetch::Outcome outcome = blockfetch::Outcome::Unsuitable;
    RowSharing sharing(this);
    try {
        outcome = blockfetch::run(m_connection->database(), rewritten, fetched, &sharing);
    } catch (const DatabaseError &e) {
        throwDbMessage(e.message(), sql);
    }
    if (outcome == blockfetch::Outcome::Done) {
        // The same statement normally gives the same columns: then its rows
        // can be taken as they were read, else its columns are found by name.
        bool sameShape = int(fetched.fields.size()) == fc;
        for (int i = 0; sameShape && i < fc; ++i)
            sameShape = fetched.fields[i].kind == m_fields[i].kind &&
                        fetched.fields[i].name.compare(m_fields[i].name, Qt::CaseInsensitive) == 0;
        if (sameShape) {
            for (QByteArray &row : fetched.rows)
                fresh.insert(keyOf(row), std::move(row));
        } else {
            QStringList names;
            for (const FieldDef &f : fetched.fields)
                names << f.name;
            const std::vector<int> map = columnsByName(names);
            const int nc = int(fetched.fields.size());
            if (map[m_keyIndex] >= 0) {
                std::vector<QVariant> vals(fc);
                for (const QByteArray &read : fetched.rows) {
                    for (int i = 0; i < fc; ++i)
                        vals[i] = map[i] < 0
                                      ? QVariant()
                                      : rowcodec::decode(read, map[i], nc, fetched.fields[map[i]].kind);
                    const QByteArray row = rowcodec::encode(vals, m_fields);
                    fresh.insert(keyOf(row), row);
                }
            }
        }
    } else if (outcome == blockfetch::Outcome::Unsuitable) {
        QSqlQuery q(m_connection->database());
        q.setForwardOnly(true);
        if (!q.exec(rewritten))
            throwDb(q, sql);
        const QSqlRecord rec = q.record();
        QStringList names;
        for (int j = 0; j < rec.count(); ++j)
            names << cleanName(rec.fieldName(j));
        const std::vector<int> map = columnsByName(names);
        if (map[m_keyIndex] >= 0) {
            sharing.begin(m_fields);
            std::vector<QVariant> vals(fc);
            while (q.next()) {
                for (int i = 0; i < fc; ++i)
                    vals[i] = map[i] < 0 || q.isNull(map[i]) ? QVariant() : q.value(map[i]);
                const QByteArray row = rowcodec::encode(vals, m_fields);
                const QByteArray *held = sharing.find(row);
                fresh.insert(keyOf(row), held ? *held : row);
            }
        }
    }
    for (QByteArray &row : m_rows) {
        if (row.isEmpty())
            continue;
        const auto it = fresh.constFind(keyOf(row));
        row = it == fresh.cend() ? QByteArray() : *it; // gone from the database
    }
    rowsReplaced();
    // The statement's order and all its rows again.
    resetSortAndFilter();
    applyFilter(false);
}

// ---- fields

int Dataset::fieldIndex(const QString &name) const
{
    auto find = [this](const QString &n) {
        for (int i = 0; i < int(m_fields.size()); ++i)
            if (m_fields[i].name.compare(n, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    const int i = find(name);
    if (i >= 0 || !m_connection->isOpen())
        return i;
    const QString stored = m_connection->dialect().storedName(name);
    return stored == name ? -1 : find(stored);
}

int Dataset::requireField(const QString &name) const
{
    requireActive();
    const int i = fieldIndex(name);
    if (i < 0)
        throw DatasetError(this->name(), QStringLiteral("Поле '%1' не найдено").arg(name));
    return i;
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
    if (quint64(hi) - quint64(lo) < quint64(keyed) * 2 + 64) {
        m_byKey.base = lo;
        m_byKey.dense.assign(size_t(quint64(hi) - quint64(lo) + 1), -1);
        for (int r = 0; r < n; ++r)
            if (!m_rows[r].isEmpty() && rowcodec::integerAt(m_rows[r], m_keyIndex, fc, k))
                m_byKey.dense[size_t(quint64(k) - quint64(lo))] = r;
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

QVariant Dataset::valueAt(int field) const
{
    requireActive();
    if (isEditing())
        return m_buffer[field];
    if (m_cur < 0)
        return {};
    return heldValue(m_view[m_cur], field);
}

QVariant Dataset::storedValueAt(int field) const
{
    if (!isActive() || m_cur < 0 || m_state == DatasetState::Insert)
        return {};
    return heldValue(m_view[m_cur], field);
}

QVariant Dataset::rowValue(int index, int field) const
{
    if (!isActive() || index < 0 || index >= int(m_view.size()) || field < 0 || field >= fieldCount())
        return {};
    if (index == m_cur && isEditing())
        return m_buffer[field];
    return heldValue(m_view[index], field);
}

void Dataset::setValueAt(int field, const QVariant &v)
{
    requireEditing();
    if (v.metaType().id() == QMetaType::QString) {
        // The drivers would store another text than the one given.
        const QString text = v.toString();
        const qsizetype bad = SqlDialect::firstUncarriableUnit(text);
        if (bad >= 0)
            throw DatasetError(name(),
                               QStringLiteral("В значении поля '%1' есть %2, который драйвер базы "
                                              "данных записал бы искажённым; значение не принято")
                                   .arg(m_fields[field].name, SqlDialect::describeUncarriable(text[bad])));
    }
    const QVariant c = rowcodec::convert(v, m_fields[field].kind);
    // SQLite would keep NaN as no value, and neither database has a use for
    // an infinite one.
    if (m_fields[field].kind == FieldKind::Float && !c.isNull() && !std::isfinite(c.toDouble()))
        throw DatasetError(name(),
                           QStringLiteral("'%1' не является конечным числом; значение поля '%2' не принято")
                               .arg(v.toString(), m_fields[field].name));
    if (c.isNull() && !(v.isNull() || !v.isValid() || v.toString().isEmpty()))
        throw DatasetError(name(), QStringLiteral("'%1' не является допустимым значением поля '%2'")
                                       .arg(v.toString(), m_fields[field].name));
    settleDetails();
    m_buffer[field] = c;
    m_changed[field] = true;
    m_modified = true;
    emit fieldChanged(field);
    emit rowChanged(m_cur);
}

double Dataset::asNumber(const QString &name) const
{
    const QVariant v = value(name);
    return v.isNull() ? 0.0 : v.toDouble();
}

void Dataset::setAsNumber(const QString &name, double v)
{
    setValue(name, v);
}

QString Dataset::displayText(const QString &name) const
{
    return displayText(value(name));
}

bool Dataset::setText(int field, const QString &text)
{
    const auto v = parseText(text, m_fields[field].kind);
    if (!v)
        return false;
    setValueAt(field, *v);
    return true;
}

QString Dataset::displayText(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return {};
    const QLocale l = displayLocale();
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return l.toString(v.toDouble(), 'g', 15);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return l.toString(v.toLongLong());
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        QString s = l.toString(dt.date(), QLocale::ShortFormat);
        if (dt.time() != QTime(0, 0))
            s += u' ' + l.toString(dt.time(), longTimeFormat(l));
        return s;
    }
    case QMetaType::QDate:
        return l.toString(v.toDate(), QLocale::ShortFormat);
    default:
        return v.toString();
    }
}

std::optional<QVariant> Dataset::parseText(const QString &text, FieldKind kind)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QVariant();
    const QLocale l = displayLocale();
    bool ok = false;
    switch (kind) {
    case FieldKind::Integer: {
        qlonglong n = l.toLongLong(t, &ok);
        if (!ok)
            n = QLocale::c().toLongLong(t, &ok);
        return ok ? std::optional<QVariant>(n) : std::nullopt;
    }
    case FieldKind::Float: {
        double d = l.toDouble(t, &ok);
        if (!ok)
            d = QLocale::c().toDouble(t, &ok);
        return ok ? std::optional<QVariant>(d) : std::nullopt;
    }
    case FieldKind::DateTime:
    case FieldKind::Date: {
        const QString sd = l.dateFormat(QLocale::ShortFormat);
        const QString lt = longTimeFormat(l);
        const QString st = l.timeFormat(QLocale::ShortFormat);
        const QStringList dtFormats = {sd + u' ' + lt,
                                       sd + u' ' + st,
                                       QStringLiteral("dd.MM.yyyy HH:mm:ss"),
                                       QStringLiteral("dd.MM.yyyy H:mm"),
                                       QStringLiteral("yyyy-MM-dd HH:mm:ss"),
                                       QStringLiteral("yyyy-MM-dd HH:mm")};
        for (const QString &f : dtFormats) {
            QDateTime dt = l.toDateTime(t, f);
            if (!dt.isValid())
                dt = QDateTime::fromString(t, f);
            if (dt.isValid()) {
                dt.setDate(fixTwoDigitYear(dt.date(), f));
                if (kind == FieldKind::Date)
                    return QVariant(dt.date());
                return QVariant(dt);
            }
        }
        const QStringList dFormats = {sd, QStringLiteral("dd.MM.yyyy"), QStringLiteral("d.M.yyyy"),
                                      QStringLiteral("yyyy-MM-dd")};
        for (const QString &f : dFormats) {
            QDate d = l.toDate(t, f);
            if (!d.isValid())
                d = QDate::fromString(t, f);
            if (d.isValid()) {
                d = fixTwoDigitYear(d, f);
                if (kind == FieldKind::Date)
                    return QVariant(d);
                return QVariant(QDateTime(d, QTime(0, 0)));
            }
        }
        return std::nullopt;
    }
    case FieldKind::Bool:
        return QVariant(t == QLatin1String("1") ||
                        t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
    case FieldKind::Text:
        break;
    }
    return QVariant(text);
}
