#pragma once

// A database of known institutions, acts and document types, and the real
// data module over it, for the acts window's and the acts report's tests.
//
// By name the institutions are Амбулатория (ID 2, no acts), Больница (ID 1,
// one act) and Военная часть (ID 3, two acts); one more act belongs to no
// institution, and one names a document type that does not exist.

#include "datamodulefixture.h"

#include <QStringList>

class ActsFixture
{
  public:
    enum class Rows { Known, NoInstitutions, Many };

    explicit ActsFixture(Rows rows = Rows::Known, int many = 0) : m_fx(TestDb::Fill::Empty)
    {
        if (rows == Rows::Known) {
            m_fx.db().exec(QStringLiteral("INSERT INTO adres (ID, Лечебное_учреждение) VALUES "
                                          "(1, 'Больница'), (2, 'Амбулатория'), (3, 'Военная часть')"));
            m_fx.db().exec(QStringLiteral("INSERT INTO название_документа (ID, Название_документа) VALUES "
                                          "(1, 'Акт проверки'), (2, 'Заключение')"));
            m_fx.db().exec(QStringLiteral(
                "INSERT INTO акты (Код_записи, Код_части, содержание_акта, часть, примечание, дата, "
                "Код_документа) VALUES "
                "(1, 1, 'Проверена аптека', 'Терапия', 'Замечаний нет', '2004-03-15 00:00:00', 1), "
                "(2, 3, 'Проверен пищеблок', 'Хирургия', 'Повторная проверка', '2004-05-20 00:00:00', 2), "
                "(3, 3, 'Проверен склад', 'Склад', 'Тип утерян', '2004-06-01 00:00:00', 99), "
                "(4, 77, 'Ничей акт', 'Нигде', 'Без учреждения', '2004-07-01 00:00:00', 1)"));
        } else if (rows == Rows::Many) {
            QStringList places, acts;
            for (int i = 1; i <= many; ++i) {
                places << QStringLiteral("(%1, 'Учреждение %2')").arg(i).arg(i, 3, 10, QLatin1Char('0'));
                acts << QStringLiteral(
                            "(%1, %1, 'Акт', 'Отдел', 'Примечание %2', '2004-01-10 00:00:00', NULL)")
                            .arg(i)
                            .arg(i, 3, 10, QLatin1Char('0'));
            }
            m_fx.db().exec(QStringLiteral("INSERT INTO adres (ID, Лечебное_учреждение) VALUES ") +
                           places.join(u','));
            m_fx.db().exec(QStringLiteral("INSERT INTO акты (Код_записи, Код_части, содержание_акта, часть, "
                                          "примечание, дата, Код_документа) VALUES ") +
                           acts.join(u','));
        }
        m_fx.db().advanceKeys();
        m_fx.open();
    }

    TestDb &db() { return m_fx.db(); }
    TDataModule2 *dm() const { return m_fx.dm(); }
    const QStringList &reports() const { return m_fx.reports(); }

  private:
    DataModuleFixture m_fx;
};
