#pragma once

// A database holding exactly `n` known poisoning cases and the real data
// module over it, for the period report's tests.

#include "datamodulefixture.h"

#include <QDateTime>
#include <QStringList>

struct CaseRow {
    QDateTime poisoned;
    QString unit;
    QString diagnosis;
};

class CasesFixture
{
  public:
    explicit CasesFixture(int cases) : m_fx(TestDb::Fill::Empty)
    {
        for (int i = 0; i < cases; ++i)
            m_rows.push_back({QDateTime(QDate(2003, 1, 1).addDays(i * 3), QTime(0, 0)),
                              QStringLiteral("Часть %1").arg(40100 + i),
                              QStringLiteral("Отравление №%1 угарным газом").arg(i + 1)});
        if (!m_rows.empty()) {
            QStringList values;
            for (const CaseRow &r : m_rows)
                values << QStringLiteral("(1, '%1', '%2', '%3', 'Пациент')")
                              .arg(r.unit, r.poisoned.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                   r.diagnosis);
            m_fx.db().exec(
                QStringLiteral("INSERT INTO T (Код_болезни, часть, дата_отравления, диагноз, ФИО_больного) "
                               "VALUES ") +
                values.join(u','));
        }
        m_fx.open();
    }

    TestDb &db() { return m_fx.db(); }
    TDataModule2 *dm() const { return m_fx.dm(); }
    const std::vector<CaseRow> &rows() const { return m_rows; }
    const QStringList &reports() const { return m_fx.reports(); }

    // The detail line of case i as the report prints it: the display texts.
    QStringList line(int i) const
    {
        // The index is unchecked and must lie below rows().size().
        const CaseRow &r = m_rows[size_t(i)];
        return {Dataset::displayText(QVariant(r.poisoned)), r.unit, r.diagnosis};
    }

  private:
    DataModuleFixture m_fx;
    std::vector<CaseRow> m_rows;
};
