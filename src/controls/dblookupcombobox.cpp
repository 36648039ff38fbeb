/*
 * Keeps a combo box in step with two datasets: one holds the key being edited, the other supplies
 * the rows to choose from. Signals of both links ask for an update on the first link, whose
 * updateDue runs sync; that searches the list for the stored key and selects its row. A user's
 * choice goes the other way: choose writes the picked row's key to the bound field, then asks for
 * a sync. In both directions an index in the box is used as a row number of the list dataset.
 */
#include "dblookupcombobox.h"

#include "datalink.h"
#include "datasetmodel.h"
#include "guard.h"

#include <QListView>

namespace
{
// Null matches nothing, not even null, so an unset bound field selects no row. Keys that both read
// as numbers compare by value: integer 7 and text "07" are both 7.0 and match. If either is no
// number both are compared as text, case included: "A1" is not "a1".
bool sameKey(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return false;
    bool okA = false, okB = false;
    const double x = a.toDouble(&okA), y = b.toDouble(&okB);
    if (okA && okB)
        return x == y;
    return a.toString() == b.toString();
}
} // namespace

DBLookupComboBox::DBLookupComboBox(QWidget *parent)
    : QComboBox(parent), m_link(new DataLink(this)), m_listLink(new DataLink(this)),
      m_listModel(new DatasetModel(this))
{
    setEditable(false);
    setModel(m_listModel);
    if (auto *list = qobject_cast<QListView *>(view()))
        list->setUniformItemSizes(true);

    // Both links feed the update of m_link, as only its updateDue is connected to sync; a request
    // on m_listLink would refresh nothing.
    auto changed = [this] { m_link->requestUpdate(); };
    connect(m_link, &DataLink::datasetSwitched, this, changed);
    connect(m_link, &DataLink::rowsReset, this, changed);
    connect(m_link, &DataLink::currentChanged, this, changed);
    connect(m_link, &DataLink::stateChanged, this, changed);
    connect(m_link, &DataLink::fieldChanged, this, changed);
    connect(m_listLink, &DataLink::datasetSwitched, this, changed);
    connect(m_listLink, &DataLink::rowsReset, this, changed);
    connect(m_listLink, &DataLink::rowInserted, this, changed);
    connect(m_listLink, &DataLink::rowRemoved, this, changed);
    connect(m_listLink, &DataLink::rowChanged, this, changed);
    connect(m_link, &DataLink::updateDue, this, &DBLookupComboBox::sync);
    // Only a choice of the user's edits; the box changing its current item
    // on its own (a list reset) is undone by the next sync.
    connect(this, &QComboBox::activated, this, &DBLookupComboBox::choose);
}

void DBLookupComboBox::setDataSource(DataSource *source)
{
    m_link->setDataSource(source);
}

DataSource *DBLookupComboBox::dataSource() const
{
    return m_link->dataSource();
}

void DBLookupComboBox::setDataField(const QString &field)
{
    m_dataField = field;
    const QString name = accessibleName();
    if (name.isEmpty() || name == m_autoName) {
        setAccessibleName(field);
        m_autoName = field;
    }
    m_link->requestUpdate();
}

void DBLookupComboBox::setListSource(DataSource *source)
{
    // The model fills the popup, the link lets sync and choose read the rows. Both need the same
    // source, or an index in the box would name a different row in the dataset.
    m_listModel->setDataSource(source);
    m_listLink->setDataSource(source);
}

DataSource *DBLookupComboBox::listSource() const
{
    return m_listLink->dataSource();
}

void DBLookupComboBox::setKeyField(const QString &field)
{
    m_keyField = field;
    m_link->requestUpdate();
}

void DBLookupComboBox::setListField(const QString &field)
{
    m_listField = field;
    m_link->requestUpdate();
}

void DBLookupComboBox::updateNow()
{
    m_link->flushUpdate();
}

void DBLookupComboBox::sync()
{
    Dataset *list = m_listLink->activeDataset();
    const int shown = list ? list->fieldIndex(m_listField) : -1;
    if (shown >= 0 && modelColumn() != shown)
        setModelColumn(shown);
    int row = -1;
    Dataset *ds = m_link->activeDataset();
    const int f = ds ? ds->fieldIndex(m_dataField) : -1;
    const int k = list ? list->fieldIndex(m_keyField) : -1;
    // A missing dataset or field leaves row at -1, which clears the box. Where keys repeat the
    // first wins: with list keys 3, 5, 5 and a stored 5, row becomes 1.
    if (f >= 0 && k >= 0 && shown >= 0) {
        const QVariant key = ds->valueAt(f);
        const int n = list->recordCount();
        for (int i = 0; i < n && row < 0; ++i)
            if (sameKey(list->rowValue(i, k), key))
                row = i;
    }
    // setCurrentIndex does not emit activated, so showing a value never comes back through choose
    // as an edit.
    if (currentIndex() != row)
        setCurrentIndex(row);
}

void DBLookupComboBox::choose(int row)
{
    Guard::run([this, row] {
        Dataset *ds = m_link->activeDataset();
        Dataset *list = m_listLink->activeDataset();
        const int f = ds ? ds->fieldIndex(m_dataField) : -1;
        const int k = list ? list->fieldIndex(m_keyField) : -1;
        // k is -1 without a list, so recordCount() is reached only when there is one.
        if (f < 0 || k < 0 || row < 0 || row >= list->recordCount())
            return;
        const QVariant key = list->rowValue(row, k);
        // If edit() throws, the value is not set and the field keeps what it had.
        ds->edit();
        ds->setValueAt(f, key);
    });
    // After a refusal the box must show the stored value again.
    m_link->requestUpdate();
}
