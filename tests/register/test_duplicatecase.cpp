// The lookup behind the duplicate notice on the real connection: which stored
// case a new one repeats when the names differ only in case, in any script,
// and how the stored case's date is read back.
#include "connection.h"
#include "datamodule2.h"
#include "duplicatecase.h"
#include "testdb.h"

#include "storeddates.h"

#include <QtTest>
#include <memory>

class TestDuplicateCase : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDb> m_db;
    std::unique_ptr<Connection> m_conn;

    static constexpr int Diagnosis = 1;
    static constexpr int StoredKey = 10;

    // One stored case of the diagnosis, its date written by another program.
    void store(const QString &patient, const QString &poisoned)
    {
        QString quoted = patient;
        quoted.replace(u'\'', QLatin1String("''"));
        m_db->exec(QStringLiteral("INSERT INTO T (Код_записи, Код_болезни, ФИО_больного, дата_отравления) "
                                  "VALUES (%1, %2, '%3', '%4')")
                       .arg(StoredKey)
                       .arg(Diagnosis)
                       .arg(quoted, poisoned));
        m_conn = std::make_unique<Connection>(QStringLiteral("ADOConnection1"));
        m_conn->setConnectionString(TDataModule2::ConnectionString);
        m_conn->openWith(QString(), QString());
    }

    std::optional<DuplicateCase> lookUp(const QString &patient, const QDateTime &poisoned)
    {
        // The new case's own key, which the lookup passes over.
        return DuplicateCase::find(m_conn.get(), QVariant(qlonglong(StoredKey + 1)), patient,
                                   QVariant(Diagnosis), QVariant(poisoned));
    }

  private slots:
    void init()
    {
        m_db = std::make_unique<TestDb>(TestDb::Fill::Empty);
        m_db->exec(
            QStringLiteral("INSERT INTO diagnoz (ID, Название) VALUES (%1, 'Отравление угарным газом')")
                .arg(Diagnosis));
    }
    void cleanup()
    {
        m_conn.reset();
        m_db.reset();
    }

    // Names are one when Unicode's full case folding makes them one, as
    // caseless matching means it: letters that fold to two (ß, ẞ, the ﬁ
    // ligature) and the final sigma included.
    void namesFoldedInFull_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("same");
        QTest::newRow("sharp s typed in capitals") << "Straße Anna"
                                                   << "STRASSE ANNA" << true;
        QTest::newRow("capitals stored, sharp s typed") << "STRASSE ANNA"
                                                        << "straße anna" << true;
        QTest::newRow("capital sharp s") << "GROẞ Otto"
                                         << "Gross otto" << true;
        QTest::newRow("Greek capitals and final sigma") << "ΣΑΣ Νίκος"
                                                        << "σας νίκος" << true;
        QTest::newRow("final sigma stored") << "σας Νίκος"
                                            << "ΣΑΣ ΝΊΚΟΣ" << true;
        QTest::newRow("ligature fi") << "ﬁlatov Ivan"
                                     << "FILATOV IVAN" << true;
        QTest::newRow("Cyrillic with Ё") << "Ёлкин Пётр"
                                         << "ЁЛКИН ПЁТР" << true;
        QTest::newRow("Armenian") << "Պետրոսյան Արամ"
                                  << "պետրոսյան արամ" << true;
        QTest::newRow("case and blanks") << "Иванов Иван"
                                         << "  иВАНОВ   иван\t" << true;
        QTest::newRow("sharp s is not one s") << "Straße Anna"
                                              << "Strase Anna" << false;
        QTest::newRow("Е is not Ё") << "Ёлкин Пётр"
                                    << "Елкин Пётр" << false;
        QTest::newRow("another name") << "Иванов Иван"
                                      << "Иванов Пётр" << false;
    }
    void namesFoldedInFull()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, same);
        store(stored, QStringLiteral("2024-03-10 00:00:00"));
        const auto match = lookUp(typed, QDateTime(QDate(2024, 3, 11), QTime(9, 0)));
        QCOMPARE(match.has_value(), same);
        if (same) {
            QCOMPARE(match->key.toInt(), StoredKey);
            QCOMPARE(match->patient, stored);
            QCOMPARE(match->diagnosisName, QStringLiteral("Отравление угарным газом"));
        }
    }

    // The stored case's date as other programs write it reads as the moment
    // it stands for; a date without seconds among them.
    void storedDateReadBack_data() { addStoredDateRows(); }
    void storedDateReadBack()
    {
        QFETCH(QString, stored);
        QFETCH(QDateTime, read);
        store(QStringLiteral("Иванов Иван"), stored);
        const auto match = lookUp(QStringLiteral("ИВАНОВ ИВАН"), QDateTime(QDate(2005, 7, 2), QTime(8, 0)));
        QVERIFY(match.has_value());
        QCOMPARE(match->poisoned.metaType().id(), int(QMetaType::QDateTime));
        QCOMPARE(match->poisoned.toDateTime(), read);
    }
};

QTEST_MAIN(TestDuplicateCase)
#include "test_duplicatecase.moc"
