#pragma once

#include "rowcodec.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Connection;
class DataSource;

// A control holding typed text that is not in its field yet (an editor being
// typed in). The dataset asks it to hand the text over before it posts or
// settles; an invalid text throws and stops the post.
class PendingTextSource
{
  public:
    virtual ~PendingTextSource() = default;
    virtual void commitPendingText() = 0;
};

enum class DatasetState { Inactive, Browse, Edit, Insert };

class Dataset;

// One row as a post or a delete changes it in the database, in field order:
// as it was read (none for a new row) and as it is written (none for a
// deleted one). An update checks the fields it changes unchanged in the
// database, so `before` and `after` differ as the database's row does.
struct RowChange {
    std::vector<QVariant> before;
    std::vector<QVariant> after;
    bool isNew() const { return before.empty(); }
    bool isRemoved() const { return after.empty(); }
    QVariant was(int field) const { return isNew() ? QVariant() : before[size_t(field)]; }
    QVariant now(int field) const { return isRemoved() ? QVariant() : after[size_t(field)]; }
};

// What else the database must hold whenever a dataset's row is stored or
// deleted (a ledger kept from the rows), written in the same transaction.
class StoreHook
{
  public:
    virtual ~StoreHook() = default;
    // Inside the transaction, once the row is written; a throw rolls both back.
    virtual void storing(const Dataset &ds, const RowChange &change) = 0;
    // After the commit, with the dataset back in browse state.
    virtual void stored(const Dataset &, const RowChange &) {}
};

// A table (all rows of one table) or a query (a statement), with a static
// snapshot of the rows read at opening plus those inserted through it, a
// current row, a state and the beginning / end-of-data flags.
class Dataset : public QObject
{
    Q_OBJECT
  public:
    enum class Kind { Table, Query };

    Dataset(Kind kind, const QString &objectName, Connection *connection, QObject *parent = nullptr);
    ~Dataset() override;

    Kind kind() const { return m_kind; }
    QString name() const { return objectName(); }
    Connection *connection() const { return m_connection; }

    // Table datasets.
    void setTableName(const QString &table);
    QString tableName() const { return m_table; }

    // Query datasets: the statement as lines; changing it closes the query.
    void clearSql();
    void addSql(const QString &text);
    QStringList sql() const { return m_sql; }
    QString sqlText() const { return m_sql.join(u'\n'); }

    // Master-detail: this dataset's detailField follows masterField of the
    // master source's current row.
    void setMasterLink(DataSource *master, const QString &detailField, const QString &masterField);
    DataSource *masterSource() const;

    // Every post that writes and every delete also runs `hook` (not owned;
    // none: nullptr), whatever starts it: a button, a grid, a settling master.
    void setStoreHook(StoreHook *hook) { m_storeHook = hook; }

    void open();
    void close();
    bool isActive() const { return m_state != DatasetState::Inactive; }
    DatasetState state() const { return m_state; }
    bool isEditing() const { return m_state == DatasetState::Edit || m_state == DatasetState::Insert; }
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    // Exact however much is read: each reads the rows it needs first.
    bool isEmpty() const;
    int recordCount() const;

    // A large result opens with its first rows; the rest is read a part at a
    // time while the program is idle (ReadScheduler), from the snapshot the
    // statement began with, and shown as it comes (rowsAppended). Whatever
    // needs rows not read yet (a count, the last row, a sort, a filter, a
    // refresh) reads them first.
    bool isReading() const { return m_stream != nullptr; }
    // The rows shown so far, for a view that grows as they come; no reading.
    int rowsAvailable() const { return int(m_view.size()); }
    // Rows read from the result so far, and how many it holds (-1: not known).
    qint64 rowsRead() const { return m_readCount; }
    qint64 rowsExpected() const;
    // Reads every row left; throws DatabaseError when the database fails.
    void readAll();
    // Index of the current row among the rows shown, -1 when there is none.
    int currentIndex() const { return m_cur; }
    bool isModified() const { return m_modified; }
    bool canModify() const { return isActive() && !m_keyField.isEmpty(); }
    QString keyField() const { return m_keyField; }

    void first();
    void next();
    void prior();
    void last();
    // Makes row `index` current (a click in a grid); settles like any move.
    void moveTo(int index);

    void edit();
    void insert();
    void append();
    void post();
    // Posts the pending row and runs `alsoStore` in the same database
    // transaction: both are stored or neither is. On failure everything is
    // rolled back, the dataset keeps its pending row as it was, and the
    // failure is passed on. `alsoStore` sees the row as written (its key
    // known) through value().
    void postWith(const std::function<void()> &alsoStore);
    void cancel();
    void remove();
    void refresh();
    // Reads the current row again from the database (by key), leaving the
    // other rows as they are; the cheap refresh after a change made by SQL.
    void refreshCurrentRow();
    // Reads the row of key `key` again, if it is shown. A pending edit of
    // it is rebased on what is read: the fields it changed keep their new
    // values, the others show the stored ones.
    void refreshRow(const QVariant &key);
    // Posts a modified pending row, drops an untouched one.
    void settle();

    void addPendingTextSource(PendingTextSource *s);
    void removePendingTextSource(PendingTextSource *s);
    // Hands over what bound editors hold; throws on an invalid text.
    void commitPendingTexts();

    int fieldCount() const { return int(m_fields.size()); }
    const FieldDef &field(int i) const { return m_fields[i]; }
    const std::vector<FieldDef> &fields() const { return m_fields; }
    // Case-insensitive, as databases fold names; -1 if there is none.
    int fieldIndex(const QString &name) const;
    int requireField(const QString &name) const;

    // The current row (the pending buffer while editing).
    QVariant value(const QString &name) const { return valueAt(requireField(name)); }
    QVariant valueAt(int field) const;
    void setValue(const QString &name, const QVariant &v) { setValueAt(requireField(name), v); }
    void setValueAt(int field, const QVariant &v);
    double asNumber(const QString &name) const;
    void setAsNumber(const QString &name, double v);
    QString displayText(const QString &name) const;
    QString displayTextAt(int field) const { return displayText(valueAt(field)); }
    // Parses a typed text into the field's kind; false when it is not a valid value.
    bool setText(int field, const QString &text);

    // Any shown row, for grids: the pending buffer for the current row.
    QVariant rowValue(int index, int field) const;
    // The first shown row whose `field` reads as `value` (compared as text),
    // or -1. Rows still unread are read only when those read hold none.
    int rowWith(const QString &field, const QVariant &value) const;
    // The stored value of the current row, ignoring a pending change.
    QVariant storedValueAt(int field) const;
    QString rowDisplayText(int index, int field) const { return displayText(rowValue(index, field)); }
    // The bytes shown row `index` is held as: datasets of one table share
    // the rows they both read.
    const QByteArray &heldRow(int index) const { return m_rows[m_view[index]]; }

    // The rows shown, sorted and filtered as a grid asks, within what a
    // master shows: until the statement runs again (refresh, reopening) or
    // they are cleared. A row inserted or changed meanwhile stays where it
    // is shown, matching or not. Each keeps the current row current where it
    // is still shown, else goes to the first.
    void sortBy(const QString &field, Qt::SortOrder order);
    void sortByField(int field, Qt::SortOrder order);
    // Keeps the rows whose display text of some field holds `text`, case
    // folded in full (textfold.h); an empty text keeps all.
    void setTextFilter(const QString &text);
    void clearSortAndFilter();
    // -1 when the rows are in the statement's order.
    int sortField() const { return m_sortField; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    QString textFilter() const { return m_textFilter; }
    bool isTextFiltered() const { return !m_foldedFilter.isEmpty(); }
    // The rows there would be without the text filter.
    int unfilteredCount() const;

    static QString displayText(const QVariant &v);
    // A typed text as a value of the kind; nullopt when it is none (an empty text is the empty value).
    static std::optional<QVariant> parseText(const QString &text, FieldKind kind);

  signals:
    void activeChanged(bool active);
    void rowsReset(); // the rows shown changed wholesale
    void rowInserted(int index);
    void rowRemoved(int index);
    void currentChanged(int previous, int current);
    void rowChanged(int index);   // values of one shown row changed
    void fieldChanged(int field); // a value of the current row changed
    void stateChanged(DatasetState state);
    void sortAndFilterChanged();
    // Rows read later joined the rows shown, at their end.
    void rowsAppended(int first, int count);
    // The last rows of the result are read (the dataset stays open).
    void readingFinished();

  private:
    struct Stream;
    friend struct Stream;
    friend class ReadScheduler;
    // Takes the rows fetched meanwhile, waiting for some first if asked;
    // false when none are left.
    bool readMore(bool wait);
    // Reads until `count` rows are shown or none are left.
    void needRows(int count) const;
    // Adds rows read to the held rows and, as the view allows, to those shown.
    int appendRead(std::vector<QByteArray> &rows);
    // Tells of rows shown at the end; the first row shown becomes current.
    void tellAppended(int first, int count);
    void endReading();
    // Whether rows read later can join those shown at their end: no sort, no
    // text filter, no detail showing all rows by link value.
    bool viewTakesAppends() const;
    // The held order of rows: those inserted while rows were still unread
    // come after every row read.
    qint64 heldRank(int row) const;
    void countExpected();
    void startCounting();
    void requireActive() const;
    void requireEditing() const;
    QString statement() const;
    // The table this dataset reads rows of: its own, or the one table of a
    // plain select; empty for any other query. Known before it opens.
    QString sourceTable() const;
    void readRows(class QSqlQuery &q, class RowSharing &sharing);
    // For each field, the column of that name among `names`, or -1.
    std::vector<int> columnsByName(const QStringList &names) const;
    // From the table's primary key, as the catalogue gives it (looked up
    // when `pk` is null).
    void detectKey(const QSqlIndex *pk = nullptr);
    // close() without settling details first.
    void discard();
    void setState(DatasetState s);
    void setCurrent(int index, bool bof, bool eof);
    bool beginMove();
    void beginInsert();
    void insertAt(int index);
    void loadBuffer();
    void clearBuffer();
    // firstWhenGone: a current row no longer shown gives way to the first.
    void applyFilter(bool resetPosition, bool firstWhenGone = false);
    // Sorts and filters the rows of m_view as asked.
    void arrangeView();
    // Makes held row `keepRow` current again if it is shown, else the first.
    void placeCurrent(int keepRow);
    int heldCurrent() const { return m_cur >= 0 && m_cur < int(m_view.size()) ? m_view[m_cur] : -1; }
    void resetSortAndFilter();
    QVariant masterValue() const;
    // The held rows grouped by the value of the link field, so that a move of
    // the master is a lookup instead of a pass over every row. Built when the
    // filter first needs it, kept as rows are written, dropped when the rows
    // change wholesale. Each group lists its rows in held order; deleted rows
    // are in none.
    struct LinkGroups {
        bool valid = false;
        std::vector<int> empty;                  // rows without a link value
        QHash<double, std::vector<int>> numbers; // values that read as a number
        QHash<QString, std::vector<int>> texts;  // the others
    };
    // The group of rows whose link value equals `v`, as the filter compares
    // values; nullptr for a value that equals nothing.
    std::vector<int> *linkGroup(const QVariant &v);
    void buildLinkGroups(int link);
    // Replaces held row `row`, keeping the groups in step.
    void setRow(int row, QByteArray bytes);
    // The group row `row` belongs in by its held bytes; nullptr when none.
    std::vector<int> *groupOfRow(int row);
    void ungroupRow(int row);
    void groupRow(int row);
    void placeInGroup(std::vector<int> &group, int row);
    void onMasterChanged();
    QVariant heldValue(int row, int field) const;
    friend class RowSharing;
    // A held row with integer key `key` and exactly the bytes `row`, for a
    // dataset of the same table opening to share; nullptr when there is none.
    // `hint` carries the place of the last match from one call to the next:
    // the rows of a table mostly come in the same order.
    const QByteArray *sharedRow(qint64 key, QByteArrayView row, qsizetype &hint);
    void buildKeyIndex();
    // Rows from `firstHeld` on were added: the key index takes them in.
    void extendKeyIndex(int firstHeld);
    // Whenever the held rows change: the key index is built again when next asked.
    void rowsChanged() { m_byKey = KeyIndex(); }
    // When the held rows are replaced wholesale: the link groups go too.
    void rowsReplaced()
    {
        rowsChanged();
        m_groups = LinkGroups();
    }
    // Settles the details linked through any of our sources. Called before
    // anything they follow changes (opening, closing, a move, a change of
    // state or of a field), so a refused post stops the change.
    void settleDetails();
    void attachSource(DataSource *s);
    void detachSource(DataSource *s);
    friend class DataSource;
    void writeInsert();
    void writeUpdate();
    void writeDelete(int row);
    [[noreturn]] void throwConflict(const QVariant &key, const QString &notDone) const;
    void rereadRow(int row, const QVariant &key);
    [[noreturn]] void throwDb(const class QSqlQuery &q, const QString &sql) const;
    [[noreturn]] void throwDbMessage(QString message, const QString &sql) const;
    QString selectList() const;
    // A statement of our own that this dataset runs again and again (a row
    // written, a row read back), prepared once while the connection lasts.
    QSqlQuery &prepared(const QString &sql);

    Kind m_kind;
    Connection *m_connection;
    QString m_table; // table datasets, and the one table of an updatable query
    QStringList m_sql;
    QString m_keyField;
    // A table dataset's rows come ordered by this field, its key: what SQLite
    // gives anyway, and PostgreSQL would not once rows were changed.
    QString m_tableOrder;
    int m_keyIndex = -1;

    StoreHook *m_storeHook = nullptr;
    QPointer<DataSource> m_master;
    QList<QPointer<DataSource>> m_sources; // sources this dataset is attached to
    QString m_detailField;
    QString m_masterField;
    QVariant m_filterValue;  // master value the rows are filtered on
    bool m_filtered = false; // false: all rows, ordered by the link field
    LinkGroups m_groups;
    int m_sortField = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QString m_textFilter;
    QString m_foldedFilter;
    int m_unfiltered = 0; // rows shown before the text filter

    std::vector<FieldDef> m_fields;
    std::vector<QByteArray> m_rows; // held rows; an empty array marks a deleted one
    std::vector<int> m_view;        // shown rows, in order, as indexes into m_rows
    // The held rows by integer key, built when another dataset first shares
    // them: a row index for each key from `base` on when the keys are dense
    // (as generated keys are), else the (key, row) pairs in key order.
    struct KeyIndex {
        bool valid = false;
        qint64 base = 0;
        std::vector<int> dense; // -1: no row of that key
        std::vector<std::pair<qint64, int>> sorted;
    };
    KeyIndex m_byKey;
    int m_cur = -1;
    bool m_bof = true;
    bool m_eof = true;

    DatasetState m_state = DatasetState::Inactive;
    std::vector<QVariant> m_buffer;   // the pending row while editing
    std::vector<QVariant> m_original; // its values as read, for the conflict check
    std::vector<bool> m_changed;
    std::vector<PendingTextSource *> m_textSources;
    QHash<QString, QSqlQuery> m_prepared;
    bool m_modified = false;
    int m_insertedAt = -1;            // view index of the row being inserted
    std::unique_ptr<Stream> m_stream; // the rows still to read
    qint64 m_readCount = 0;
    std::vector<int> m_lateRows;   // held rows inserted while rows were unread, in held order
    bool m_quietAppends = false;   // a reset follows: no rowsAppended
    bool m_viewStale = false;      // shows only the rows read: built again once all are
    bool m_masterSeenOpen = false; // the master was open since this opened
    bool m_appendedInside = false; // rows read went in before the last ones shown
};
