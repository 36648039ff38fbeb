#pragma once

// The register's rows made up (registergen.cpp): people, diagnoses and cases
// of T, shared by the demo data and the generated registers of benchmarks.
// Not for use outside db/.

#include "dbload.h"

#include <vector>

namespace dbsetup::loading
{

struct Person {
    QString name;
    bool female;
};

Person randomPerson(Rng &rng);

// "Иванов П. С." as signatures are written in acts and lab records.
QString shortName(Rng &rng);

struct DiagnosisRow {
    qint64 id;
    QString name;
    int weight;
    QString circumstances[2];
};

// Picks a diagnosis in proportion to the weights.
class DiagnosisPicker
{
  public:
    explicit DiagnosisPicker(std::vector<DiagnosisRow> rows) : rows_(std::move(rows))
    {
        for (const DiagnosisRow &r : rows_)
            total_ += r.weight;
    }
    const DiagnosisRow &pick(Rng &rng) const
    {
        int x = rng.below(total_);
        for (const DiagnosisRow &r : rows_) {
            if (x < r.weight)
                return r;
            x -= r.weight;
        }
        return rows_.back();
    }
    const DiagnosisRow *byName(const QString &name) const
    {
        for (const DiagnosisRow &r : rows_)
            if (r.name == name)
                return &r;
        return nullptr;
    }
    bool empty() const { return total_ <= 0; }

  private:
    std::vector<DiagnosisRow> rows_;
    int total_ = 0;
};

// The columns of T that makeCase() fills, in its order.
extern const QStringList kCaseFields;

// One row of T; style < 0 lets the generator choose how the diagnosis is written.
QVariantList makeCase(Rng &rng, const DiagnosisRow &d, int number, const QString &patient, int style = -1);

// The standard diagnoses, inserted into diagnoz, with their weights.
std::vector<DiagnosisRow> insertDiagnoses(QSqlDatabase &db, Flavour flavour);

} // namespace dbsetup::loading
