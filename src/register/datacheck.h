#pragma once

#include <QDate>
#include <QString>
#include <QVariant>
#include <vector>

class Connection;

// One thing a careful clerk would look at again in a stored case: dates out
// of order or out of range, a missing name or diagnosis, a diagnosis key
// that names no diagnosis, a possible second entry of the same case.
struct DataCheckFinding {
    enum class Rule {
        PoisonedAfterAdmission, // дата_отравления after дата_поступления
        DocumentBeforePoisoned, // дата_документа before дата_отравления
        FutureDate,             // a date after today
        AncientDate,            // a date before 1900
        NoPatient,              // ФИО_больного empty
        NoDiagnosisText,        // диагноз empty
        NoDiagnosisKey,         // Код_болезни empty: the case is in no diagnosis's list
        UnknownDiagnosis,       // Код_болезни names no row of diagnoz
        PossibleRepeat,         // the notice's rule: see DuplicateCase
    };

    qlonglong key = 0;  // Код_записи
    QString notice;     // №_извещения
    QString patient;    // ФИО_больного
    QVariant poisoned;  // дата_отравления, a QDateTime or empty
    QVariant diagnosis; // Код_болезни
    Rule rule = Rule::NoPatient;
    QString reason;      // what the desk reads
    qlonglong other = 0; // PossibleRepeat: the Код_записи of the case it may repeat
};

namespace DataCheck
{
// Every finding of the register, one per case and reason, in the order of
// the cases' keys; `today` decides what lies in the future. A few statements
// that the database answers whole; throws DatabaseError. The work is cut
// into `parts` read side by side, or as many as suit the database and the
// machine when 0.
std::vector<DataCheckFinding> run(Connection *connection, const QDate &today, int parts = 0);
} // namespace DataCheck
