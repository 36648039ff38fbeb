#include "duplicatecase.h"

#include "connection.h"
#include "dataset.h"
#include "errors.h"
#include "rowcodec.h"
#include "textfold.h"

#include <QSqlQuery>

namespace
{
const QString KeyField = QStringLiteral("Код_записи");
const QString PatientField = QStringLiteral("ФИО_больного");
const QString DiagnosisField = QStringLiteral("Код_болезни");
const QString PoisonedField = QStringLiteral("дата_отравления");
} // namespace

QString DuplicateCase::comparableName(const QString &name)
{
    // Full case folding, as the grids' filter folds: "Straße" and "STRASSE"
    // are one name.
    return textfold::folded(name.simplified());
}

std::optional<DuplicateCase> DuplicateCase::find(Connection *connection, const QVariant &key,
                                                 const QString &patient, const QVariant &diagnosis,
                                                 const QVariant &poisoned)
{
    const QString name = comparableName(patient);
    const QDateTime when = rowcodec::convert(poisoned, FieldKind::DateTime).toDateTime();
    if (name.isEmpty() || diagnosis.isNull() || !when.isValid())
        return std::nullopt;

    // The candidates of the diagnosis and the days around; the names are
    // compared here, where folding case is the same on every database
    // (PostgreSQL's lower() maps one character to one and keeps ς apart
    // from σ).
    const QString sql =
        QStringLiteral("SELECT T.Код_записи, T.ФИО_больного, %1, T.Код_болезни, "
                       "diagnoz.Название FROM T LEFT JOIN diagnoz ON diagnoz.ID = T.Код_болезни "
                       "WHERE T.Код_болезни = ? AND T.Код_записи <> ? AND %2 ORDER BY T.Код_записи")
            .arg(connection->dialect().readableDate(QStringLiteral("T.дата_отравления")),
                 connection->dialect().withinPeriod(QStringLiteral("T.дата_отравления")));
    const QDate day = when.date();
    QSqlQuery q = connection->select(sql, {diagnosis, key, QDateTime(day.addDays(-DaysApart), QTime(0, 0)),
                                           QDateTime(day.addDays(DaysApart + 1), QTime(0, 0))});
    while (q.next()) {
        const QString stored = q.value(1).toString();
        if (comparableName(stored) != name)
            continue;
        return DuplicateCase{q.value(0), stored, SqlDialect::storedDate(q.value(2)), q.value(3),
                             q.value(4).toString()};
    }
    return std::nullopt;
}

DuplicateCaseWatch::DuplicateCaseWatch(QObject *parent) : QObject(parent) {}

void DuplicateCaseWatch::setDataset(Dataset *register_)
{
    disconnect(m_stateLink);
    disconnect(m_removeLink);
    m_dataset = register_;
    if (!m_dataset)
        return;
    m_previous = m_dataset->state();
    m_insertDropped = false;
    m_stateLink = connect(m_dataset, &Dataset::stateChanged, this, &DuplicateCaseWatch::onStateChanged);
    // Dropping an inserted row also ends in browsing: it takes the row away.
    m_removeLink = connect(m_dataset, &Dataset::rowRemoved, this, [this] {
        if (m_previous == DatasetState::Insert)
            m_insertDropped = true;
    });
}

void DuplicateCaseWatch::onStateChanged()
{
    const DatasetState now = m_dataset->state();
    const bool stored = m_previous == DatasetState::Insert && now == DatasetState::Browse &&
                        !m_insertDropped && m_dataset->currentIndex() >= 0;
    m_previous = now;
    if (now == DatasetState::Insert)
        m_insertDropped = false;
    // Closed (a restore, a reopen): the case a notice names may be gone, and
    // the new one with it.
    if (now == DatasetState::Inactive) {
        emit notFound();
        return;
    }
    if (!stored)
        return;
    // The stored row is current only now: take its values, and look them up
    // once the post and whatever waits on it are done.
    // Nothing may escape into the post that told us.
    QVariant key, diagnosis, poisoned;
    QString patient;
    try {
        key = m_dataset->value(KeyField);
        patient = m_dataset->value(PatientField).toString();
        diagnosis = m_dataset->value(DiagnosisField);
        poisoned = m_dataset->value(PoisonedField);
    } catch (const std::exception &) {
        QMetaObject::invokeMethod(this, &DuplicateCaseWatch::notFound, Qt::QueuedConnection);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, key, patient, diagnosis, poisoned] { check(key, patient, diagnosis, poisoned); },
        Qt::QueuedConnection);
}

void DuplicateCaseWatch::check(const QVariant &key, const QString &patient, const QVariant &diagnosis,
                               const QVariant &poisoned)
{
    std::optional<DuplicateCase> match;
    try {
        Connection *c = m_dataset ? m_dataset->connection() : nullptr;
        // Never a login prompt for a lookup: a closed connection means no match.
        if (c && c->isOpen())
            match = DuplicateCase::find(c, key, patient, diagnosis, poisoned);
    } catch (const std::exception &) {
        match.reset();
    }
    if (match)
        emit found(*match);
    else
        emit notFound();
}
