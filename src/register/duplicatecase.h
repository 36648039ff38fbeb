#pragma once

#include "dataset.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <optional>

class Connection;

// A stored case that a new one may repeat: the same patient, diagnosis and,
// give or take a few days, poisoning date. Desks get the same notification
// twice (from the unit and from the hospital), and the second entry would
// count the case again.
struct DuplicateCase {
    QVariant key;       // Код_записи
    QString patient;    // ФИО_больного as stored
    QVariant poisoned;  // дата_отравления
    QVariant diagnosis; // Код_болезни
    QString diagnosisName;

    // How far apart, in days, two poisoning dates of one case may lie.
    static constexpr int DaysApart = 3;

    // A patient's name as it is compared: case folded in full, as Unicode's
    // caseless matching has it ("Straße" is "strasse", "ΣΑΣ" and "σας" are
    // "σασ"), blanks run together and trimmed.
    static QString comparableName(const QString &name);

    // The first stored case, other than the one keyed `key`, that the case
    // given repeats; nullopt when there is none or the case lacks a name,
    // diagnosis or date. One statement; throws DatabaseError.
    static std::optional<DuplicateCase> find(Connection *connection, const QVariant &key,
                                             const QString &patient, const QVariant &diagnosis,
                                             const QVariant &poisoned);
};

// Watches the register for new cases as they are stored and looks each up
// among the stored ones, after the post is done. A failing lookup counts as
// no match: it must not stand in the desk's way.
class DuplicateCaseWatch : public QObject
{
    Q_OBJECT
  public:
    explicit DuplicateCaseWatch(QObject *parent = nullptr);

    // The register dataset to watch (table T), or none.
    void setDataset(Dataset *register_);

  signals:
    // The new case just stored repeats `stored`.
    void found(const DuplicateCase &stored);
    // The new case just stored repeats none, or the lookup failed.
    void notFound();

  private:
    void onStateChanged();
    void check(const QVariant &key, const QString &patient, const QVariant &diagnosis,
               const QVariant &poisoned);

    QPointer<Dataset> m_dataset;
    QMetaObject::Connection m_stateLink, m_removeLink;
    DatasetState m_previous = DatasetState::Inactive; // the state before its last change
    bool m_insertDropped = false;                     // the row being inserted was dropped, not stored
};
