// The main window's notice of cases changed by other desks (another program
// on the SQLite file), on the real main window and data module over a real
// database; the other desk is a connection of the test's own.
#include "changewatch.h"
#include "datamodule2.h"
#include "dataset.h"
#include "failurelog.h"
#include "deskstart.h"
#include "startup.h"
#include "testdb.h"
#include "tform1.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <memory>

class TestOtherDesks : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDb> m_db;
    std::unique_ptr<Startup> m_startup;
    QStringList m_failures;

    TForm1 *form() { return m_startup->windows().Form1; }
    TDataModule2 *dm() { return m_startup->windows().DataModule2; }
    Dataset *cases() { return dm()->ADOTable1; }
    Dataset *diagnoses() { return dm()->ADOTable2; }
    ChangeWatch *watch() { return dm()->ADOConnection1->changeWatch(); }
    bool noticeShown() { return form()->ChangesNotice->isVisibleTo(form()); }
    QString noticeText() { return form()->ChangesLabel->text(); }
    static QString told(int n) { return QStringLiteral("Другие рабочие места изменили записи: %1").arg(n); }

    void selectDiagnosis(int id)
    {
        for (int i = 0; i < diagnoses()->recordCount(); ++i)
            if (diagnoses()->rowValue(i, diagnoses()->fieldIndex("ID")).toInt() == id) {
                diagnoses()->moveTo(i);
                return;
            }
        QFAIL("no such diagnosis");
    }
    void selectCase(int key)
    {
        const int f = cases()->fieldIndex("Код_записи");
        for (int i = 0; i < cases()->recordCount(); ++i)
            if (cases()->rowValue(i, f).toInt() == key) {
                cases()->moveTo(i);
                return;
            }
        QFAIL("no such case");
    }
    // The keys and names the register shows, in key order (a server may give
    // a changed row back last).
    QStringList shownCases()
    {
        QStringList out;
        for (int i = 0; i < cases()->recordCount(); ++i)
            out << cases()->rowValue(i, cases()->fieldIndex("Код_записи")).toString() + u' ' +
                       cases()->rowValue(i, cases()->fieldIndex("ФИО_больного")).toString();
        out.sort();
        return out;
    }
    // Longer than a poll of the file, and whatever the server sent is read.
    void settleWatch()
    {
        QTest::qWait(ChangeWatch::SqlitePollMs * 2 + 200);
        watch()->checkNow();
        QCoreApplication::processEvents();
    }

  private slots:
    void init()
    {
        m_failures.clear();
        recordFailuresIn(m_failures);
        m_db = std::make_unique<TestDb>(TestDb::Fill::Empty);
        m_db->exec("INSERT INTO diagnoz (ID, Название) VALUES (1, 'Отравление угарным газом')");
        m_db->exec("INSERT INTO diagnoz (ID, Название) VALUES (2, 'Отравление метанолом')");
        m_db->exec("INSERT INTO T (Код_записи, Код_болезни, ФИО_больного, дата_отравления) "
                   "VALUES (10, 1, 'Сидоров Семён', '2024-01-05 00:00:00')");
        m_db->exec("INSERT INTO T (Код_записи, Код_болезни, ФИО_больного, дата_отравления) "
                   "VALUES (11, 1, 'Иванов Иван', '2024-03-10 00:00:00')");
        m_db->exec("INSERT INTO T (Код_записи, Код_болезни, ФИО_больного, дата_отравления) "
                   "VALUES (12, 1, 'Петров Пётр', '2024-03-11 00:00:00')");
        m_db->exec("INSERT INTO T (Код_записи, Код_болезни, ФИО_больного, дата_отравления) "
                   "VALUES (20, 2, 'Орлова Ольга', '2024-03-12 00:00:00')");
        m_db->advanceKeys();
        // The desk's own account: on PostgreSQL a role with the desk's rights,
        // which the listening connection logs in with as well.
        m_startup = startDesk(*m_db);
        QVERIFY(m_startup);
        form()->show();
        QCoreApplication::processEvents();
        QVERIFY2(watch()->isWatching(), qPrintable(watch()->lastError()));
        selectDiagnosis(1);
        QCOMPARE(shownCases(), QStringList({"10 Сидоров Семён", "11 Иванов Иван", "12 Петров Пётр"}));
        watch()->checkNow();
        QVERIFY(!noticeShown());
    }
    void cleanup()
    {
        m_startup.reset();
        m_db.reset();
        QVERIFY2(m_failures.isEmpty(), qPrintable(m_failures.join('\n')));
    }

    // Each kind of change another desk makes is told, and nothing shown
    // moves until «Обновить».
    void othersChangeIsTold_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("after"); // the register once read anew
        QTest::newRow("insert") << "INSERT INTO T (Код_записи, Код_болезни, ФИО_больного, дата_отравления) "
                                   "VALUES (13, 1, 'Кузнецова Анна', '2024-03-13 00:00:00')"
                                << QStringList{"10 Сидоров Семён", "11 Иванов Иван", "12 Петров Пётр",
                                               "13 Кузнецова Анна"};
        QTest::newRow("update") << "UPDATE T SET ФИО_больного = 'Сидоров Семён Ильич' WHERE Код_записи = 10"
                                << QStringList{"10 Сидоров Семён Ильич", "11 Иванов Иван", "12 Петров Пётр"};
        QTest::newRow("delete") << "DELETE FROM T WHERE Код_записи = 12"
                                << QStringList{"10 Сидоров Семён", "11 Иванов Иван"};
        QTest::newRow("delete before the current case")
            << "DELETE FROM T WHERE Код_записи = 10" << QStringList{"11 Иванов Иван", "12 Петров Пётр"};
        QTest::newRow("case of another diagnosis")
            << "UPDATE T SET ФИО_больного = 'Орлова Ольга Петровна' WHERE Код_записи = 20"
            << QStringList{"10 Сидоров Семён", "11 Иванов Иван", "12 Петров Пётр"};
    }
    void othersChangeIsTold()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, after);
        selectCase(11);
        const QStringList before = shownCases();
        m_db->exec(sql);
        QTRY_VERIFY_WITH_TIMEOUT(noticeShown(), 10000);
        QCOMPARE(noticeText(), told(1));
        QVERIFY(form()->ChangesRefreshButton->isVisibleTo(form()));
        QCOMPARE(form()->ChangesRefreshButton->text(), QStringLiteral("Обновить"));
        QVERIFY(!form()->ChangesRefreshButton->accessibleName().isEmpty());
        QCOMPARE(shownCases(), before);
        QCOMPARE(cases()->value("Код_записи").toInt(), 11);

        form()->ChangesRefreshButton->click();
        QCoreApplication::processEvents();
        QVERIFY(!noticeShown());
        QCOMPARE(shownCases(), after);
        QCOMPARE(cases()->value("Код_записи").toInt(), 11);
        QCOMPARE(diagnoses()->value("ID").toInt(), 1);
        // Nothing more came: the notice stays away.
        settleWatch();
        QVERIFY(!noticeShown());
        QCOMPARE(watch()->count(), 0);
    }

    // Changes add up until the register is read, and are counted afresh after.
    void countGrowsAndStartsAfresh()
    {
        m_db->exec("UPDATE T SET ФИО_больного = 'А' WHERE Код_записи = 10");
        QTRY_COMPARE_WITH_TIMEOUT(noticeText(), told(1), 10000);
        m_db->exec("UPDATE T SET ФИО_больного = 'Б' WHERE Код_записи = 11");
        QTRY_COMPARE_WITH_TIMEOUT(noticeText(), told(2), 10000);
        form()->ChangesRefreshButton->click();
        QVERIFY(!noticeShown());
        m_db->exec("UPDATE T SET ФИО_больного = 'В' WHERE Код_записи = 12");
        QTRY_COMPARE_WITH_TIMEOUT(noticeText(), told(1), 10000);
        QVERIFY(noticeShown());
    }

    // The register read anew otherwise (as a restore from a copy does)
    // shows the changes too: the notice goes.
    void reopenedRegisterHidesNotice()
    {
        m_db->exec("UPDATE T SET ФИО_больного = 'Петров П.' WHERE Код_записи = 12");
        QTRY_VERIFY_WITH_TIMEOUT(noticeShown(), 10000);
        cases()->close();
        cases()->open();
        QVERIFY(!noticeShown());
        QCOMPARE(watch()->count(), 0);
        QVERIFY(shownCases().contains("12 Петров П."));
    }

    // What this desk itself stores, changes and deletes is no one else's.
    void ownChangesAreNotTold()
    {
        cases()->insert();
        cases()->setValue("ФИО_больного", "Смирнов Олег");
        cases()->setValue("дата_отравления", QDateTime(QDate(2024, 4, 1), QTime(0, 0)));
        form()->Button2->click();
        QCOMPARE(cases()->state(), DatasetState::Browse);
        selectCase(10);
        cases()->edit();
        cases()->setValue("ФИО_больного", "Сидоров С.");
        cases()->post();
        selectCase(12);
        cases()->remove();
        settleWatch();
        QVERIFY2(!noticeShown(), qPrintable(noticeText()));
        QCOMPARE(watch()->count(), 0);
        QCOMPARE(m_db->scalar("SELECT COUNT(*) FROM T WHERE Код_болезни = 1").toInt(), 3);
        // The watch still hears the others afterwards.
        m_db->exec("DELETE FROM T WHERE Код_записи = 11");
        QTRY_COMPARE_WITH_TIMEOUT(noticeText(), told(1), 10000);
    }

    // The current case deleted by another desk gives its place to a
    // neighbour; the register shows what the database holds.
    void currentCaseDeletedElsewhere()
    {
        selectCase(11);
        m_db->exec("DELETE FROM T WHERE Код_записи = 11");
        QTRY_VERIFY_WITH_TIMEOUT(noticeShown(), 10000);
        QCOMPARE(cases()->value("Код_записи").toInt(), 11);
        form()->ChangesRefreshButton->click();
        QCOMPARE(shownCases(), QStringList({"10 Сидоров Семён", "12 Петров Пётр"}));
        QCOMPARE(cases()->currentIndex(), 1);
        QCOMPARE(cases()->value("Код_записи").toInt(), 12);
    }

    // A case being typed is stored by «Обновить», as by any move, and stays
    // the current one.
    void pendingCaseIsStoredFirst()
    {
        m_db->exec("UPDATE T SET ФИО_больного = 'Петров П.' WHERE Код_записи = 12");
        QTRY_VERIFY_WITH_TIMEOUT(noticeShown(), 10000);
        cases()->insert();
        cases()->setValue("ФИО_больного", "Новикова Нина");
        form()->ChangesRefreshButton->click();
        QCOMPARE(cases()->state(), DatasetState::Browse);
        QCOMPARE(cases()->value("ФИО_больного").toString(), QStringLiteral("Новикова Нина"));
        QCOMPARE(m_db->scalar("SELECT COUNT(*) FROM T WHERE ФИО_больного = 'Новикова Нина'").toInt(), 1);
        QVERIFY(shownCases().contains("12 Петров П."));
        settleWatch();
        QVERIFY(!noticeShown());
    }

    // A case being typed that cannot be stored (another desk deleted it)
    // stops «Обновить»: the desk is told why, and the notice stays for when
    // the case is put right.
    void refusedPendingCaseKeepsTheNotice()
    {
        recordFailuresIn(m_failures); // the start-up put its boxes in place
        selectCase(11);
        cases()->edit();
        cases()->setValue("ФИО_больного", "Иванов И. И.");
        m_db->exec("DELETE FROM T WHERE Код_записи = 11");
        QTRY_VERIFY_WITH_TIMEOUT(noticeShown(), 10000);
        form()->ChangesRefreshButton->click();
        QCOMPARE(m_failures.size(), 1);
        QVERIFY2(m_failures.first().contains(QStringLiteral("удалена другим пользователем")),
                 qPrintable(m_failures.first()));
        m_failures.clear();
        QVERIFY(noticeShown());
        QCOMPARE(noticeText(), told(1));
        cases()->cancel();
        form()->ChangesRefreshButton->click();
        QVERIFY(!noticeShown());
        QCOMPARE(shownCases(), QStringList({"10 Сидоров Семён", "12 Петров Пётр"}));
    }
};

QTEST_MAIN(TestOtherDesks)
#include "test_otherdesks.moc"
