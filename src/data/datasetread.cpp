// Reading: the dataset's statement run at opening and again at a refresh,
// the rows taken over from a dataset that holds them already, the key found,
// and a row read back after it is written.

#include "datasetimpl.h"

#include "blockfetch.h"
#include "connection.h"
#include "errors.h"
#include "readscheduler.h"
#include "rowcount.h"
#include "waitcursor.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace datasetimpl;

QString Dataset::statement() const
{
    if (m_kind == Kind::Query)
        return sqlText();
    if (m_tableOrder.isEmpty())
        return QStringLiteral("SELECT * FROM ") + m_table;
    return QStringLiteral("SELECT * FROM %1 ORDER BY %2")
        .arg(m_table, m_connection->dialect().quoteIdentifier(m_tableOrder));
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

    QSqlIndex pk;
    if (m_kind == Kind::Table) {
        pk = m_connection->database().primaryIndex(m_table);
        m_tableOrder = pk.count() == 1 ? cleanName(pk.fieldName(0)) : QString();
    }
    const QString sql = statement();
    const QString fault = m_connection->dialect().statementTextFault(sql);
    if (!fault.isEmpty())
        throw DatasetError(name(), fault + QStringLiteral("; запрос не выполнен"));
    const QString rewritten = m_connection->dialect().rewrite(sql);
    m_lateRows.clear();
    m_readCount = 0;
    m_masterSeenOpen = false;
    // First on a reader of its own, kept open for the rest of the rows; only
    // a statement that asks for rows goes there. A statement the reader
    // refuses (one that would write, or wrong) has done nothing there and
    // runs on the main connection, which tells what is wrong.
    std::unique_ptr<Stream> stream;
    if (ReaderLease lease = SqlDialect::asksOnlyForRows(rewritten) ? m_connection->reader() : ReaderLease()) {
        stream = std::make_unique<Stream>(this);
        blockfetch::Outcome o = blockfetch::Outcome::Unsuitable;
        try {
            const std::lock_guard connection(lease.mutex());
            o = stream->cursor.open(lease.database(), rewritten);
        } catch (const DatabaseError &) {
            o = blockfetch::Outcome::Unsuitable;
        }
        if (o == blockfetch::Outcome::Done) {
            stream->lease = std::move(lease);
            stream->sql = rewritten;
        } else {
            stream.reset();
        }
    }
    blockfetch::Result fetched;
    blockfetch::Outcome outcome = blockfetch::Outcome::Unsuitable;
    RowSharing sharing(this);
    if (stream) {
        fetched.fields = stream->cursor.fields();
        stream->sharing.begin(fetched.fields);
        bool more = false;
        try {
            const std::lock_guard connection(stream->lease.mutex());
            more = stream->cursor.fetch(fetched.rows, ReadScheduler::firstRows(), &stream->sharing);
        } catch (const DatabaseError &e) {
            throwDbMessage(e.message(), sql);
        }
        if (!more)
            stream.reset();
        outcome = blockfetch::Outcome::Done;
    } else {
        try {
            outcome = blockfetch::run(m_connection->database(), rewritten, fetched, &sharing);
        } catch (const DatabaseError &e) {
            throwDbMessage(e.message(), sql);
        }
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
    m_readCount = qint64(m_rows.size());
    detectKey(m_kind == Kind::Table ? &pk : nullptr);
    openDatasets().push_back(this);
    m_stream = std::move(stream);
    if (m_stream)
        m_stream->start();

    clearBuffer();
    m_state = DatasetState::Browse;
    m_filterValue = QVariant();
    resetSortAndFilter();
    applyFilter(true);
    if (m_stream)
        ReadScheduler::instance().add(this);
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

void Dataset::detectKey(const QSqlIndex *known)
{
    m_keyField.clear();
    m_keyIndex = -1;
    const QString table = sourceTable();
    if (table.isEmpty())
        return;
    const QSqlIndex pk = known ? *known : m_connection->database().primaryIndex(table);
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
    discard();
}

void Dataset::discard()
{
    if (!isActive())
        return;
    m_viewStale = false;
    endReading();
    forget(this);
    m_state = DatasetState::Inactive;
    m_lateRows.clear();
    m_readCount = 0;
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

QString Dataset::selectList() const
{
    const SqlDialect &d = m_connection->dialect();
    QStringList cols;
    for (const FieldDef &f : m_fields)
        cols << d.quoteIdentifier(f.name);
    return cols.join(u',');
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
    // Rows are matched by key against all that were read.
    readAll();
    if (m_keyIndex < 0) {
        // Nothing to match rows by: run the statement again.
        const int at = m_cur;
        close();
        open();
        needRows(at + 1); // opened again with its first rows only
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
