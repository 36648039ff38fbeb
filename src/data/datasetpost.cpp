// Writing: a post's and a delete's statements, the conflict check that
// refuses a write over a colleague's change, and the store hook run in the
// same transaction.

#include "dataset.h"

#include "connection.h"
#include "errors.h"
#include "waitcursor.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

// Turns the edit buffer or the current row into INSERT, UPDATE or DELETE statements and brings the
// held rows in line with the result. postWith picks writeInsert or writeUpdate, which put the
// encoded buffer into m_rows and then reread the row by its key; remove runs writeDelete and takes
// the row out of the view. With a store hook or an extra store step, the statement and those calls
// share one transaction, and a failure there rolls back and rethrows. The hook's stored call comes
// last, after the commit and the signals.
void Dataset::postWith(const std::function<void()> &alsoStore)
{
    requireEditing();
    settleDetails();
    commitPendingTexts();
    // Worked out after commitPendingTexts, so text still pending counts as a change. An untouched
    // edit writes nothing and does not reach the hook, though alsoStore still runs in its own
    // transaction.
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
        // The write replaces the held row and may put a generated key into the buffer before the
        // commit, so both are copied here for the catch block to put back.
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
            // The state is still Insert or Edit at this point, so with the row and buffer restored
            // the user's input stays and can be posted again.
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

// Never returns normally. An UPDATE that matched no row does not say why, so the key alone is
// looked up: no such row means it was deleted, otherwise a checked field no longer holds the value
// that was read.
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

void Dataset::writeInsert()
{
    m_connection->ensureOpen();
    const SqlDialect &d = m_connection->dialect();
    QStringList cols;
    QVariantList values;
    for (int i = 0; i < fieldCount(); ++i) {
        if (i == m_keyIndex && m_buffer[i].isNull())
            continue; // the database gives the key
        // A null nobody set is left out, so the column's default can apply; a null set on purpose
        // is in m_changed and is written.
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
        // The error is copied first because q refers to the cached statement, which the next line
        // drops from the cache.
        const QSqlError e = q.lastError();
        m_prepared.remove(sql);
        throwDbMessage(databaseMessage(e), sql);
    }
    // A key typed by the user is kept; otherwise the generated one is asked for while q is still
    // active, before finish releases the statement for its next use.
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
    // The original key finds the row even when the key field itself was edited; the reread below
    // uses the new key from the buffer.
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
    // Values are bound by position and must follow the question marks in the SQL: first the SET
    // values, then the key, then the checks. With two fields changed, the key is the third.
    for (const QVariant &v : std::as_const(values))
        q.addBindValue(v);
    q.addBindValue(d.toStorage(key));
    for (const QVariant &v : std::as_const(checks))
        q.addBindValue(v);
    if (!q.exec())
        throwDb(q, sql);
    // The WHERE clause holds the key and the old values of the changed fields, so zero rows means
    // that the row is gone or one of those fields differs now.
    if (q.numRowsAffected() == 0)
        throwConflict(key, QStringLiteral("изменения не записаны"));
    const int row = m_view[m_cur];
    setRow(row, rowcodec::encode(m_buffer, m_fields));
    rereadRow(row, m_buffer[m_keyIndex]);
}

// Touches only the database; remove updates the held rows once this has succeeded. A key that
// matches no row raises no error here.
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

void Dataset::remove()
{
    requireActive();
    // A row being inserted is not in the database yet, so removing it only cancels the insert.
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
    // The row after it becomes current, read or not yet.
    needRows(m_cur + 2);
    m_connection->ensureOpen();
    const WaitCursor wait;
    const int row = m_view[m_cur];
    std::optional<RowChange> change;
    if (m_storeHook) {
        QSqlDatabase db = m_connection->database();
        change.emplace();
        // The old values are gathered before the delete, while the row is still held; after stays
        // empty, which marks the change as a deletion.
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
            // Nothing in memory has changed yet, so unlike in postWith the rollback is enough.
            db.rollback();
            throw;
        }
    } else {
        writeDelete(row);
    }
    // The slot is emptied rather than erased, because m_view holds indexes into m_rows and erasing
    // would shift every later one. applyFilter skips empty slots when it lists the rows of an
    // unlinked dataset.
    setRow(row, QByteArray());
    const int p = m_cur;
    m_view.erase(m_view.begin() + p);
    --m_unfiltered;
    const int n = int(m_view.size());
    // The next row slides into the same position; after deleting the last one the new last becomes
    // current. With five rows, removing position 1 keeps 1, removing position 4 gives 3.
    m_cur = n == 0 ? -1 : std::min(p, n - 1);
    m_bof = n == 0;
    m_eof = n == 0;
    emit rowRemoved(p);
    emit currentChanged(p, m_cur);
    if (change)
        m_storeHook->stored(*this, *change);
}
