// «Проверка данных» on the real program over a real database: a register
// holding one case of each problem and clean cases beside them, the window
// opened from the «Сервис» menu, and «Показать» moving the main window's
// register to the case.
#include "datacheckwindow.h"
#include "datamodule2.h"
#include "dataset.h"
#include "failurelog.h"
#include "deskstart.h"
#include "startup.h"
#include "testdb.h"
#include "tform1.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QtTest>
#include <memory>

// Runs the data check through the whole program: each test gets a fresh database filled by init()
// and the program started over it, opens the check window from the menu and reads the problems
// back from its grid. Most expectations are exact "key: reason" texts, so the fixture rows and the
// expected strings must be changed together. Tests that need more cases store them straight into
// the database before they run the check. The windows are reached through the running program and
// exist only between init() and cleanup(), which also fails a test if anything was recorded as a
// failure on the way.
class TestDataCheck : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDb> m_db;
    // Declared after the database, so that even without cleanup() the program is destroyed before
    // the database it works on.
    std::unique_ptr<Startup> m_startup;
    // Handed to the failure log in init() and required to be empty in cleanup(), so a failure
    // recorded during a test fails it even when its own checks pass.
    QStringList m_failures;

    TForm1 *form() { return m_startup->windows().Form1; }
    TDataModule2 *dm() { return m_startup->windows().DataModule2; }
    DataCheckWindow *window()
    {
        // Null when no window goes by that name or it is of another type. init() checks this once,
        // and the tests then use the pointer without asking.
        return qobject_cast<DataCheckWindow *>(
            m_startup->windows().window(QStringLiteral("DataCheckWindow")));
    }

    static QString day(const QDate &d) { return d.toString(u"yyyy-MM-dd") + QStringLiteral(" 00:00:00"); }

    // A case of the fixture; empty texts are stored as NULL, except where a
    // blank is the point.
    void store(int key, const QString &diagnosisKey, const QString &patient, const QString &diagnosis,
               const QString &poisoned, const QString &document, const QString &admitted)
    {
        // Asks for null, not for empty: QString() becomes NULL while "" becomes '', and the
        // fixture needs both. The text is put between the quotes as it is, so the names given here
        // must hold no apostrophe.
        auto text = [](const QString &v) {
            return v.isNull() ? QStringLiteral("NULL") : QStringLiteral("'%1'").arg(v);
        };
        // The first arg() fills both places marked %1, so case 31 gets notice number 31/24. The
        // other six values go in with a single call, which keeps a percent sign inside one of them
        // from being taken for a marker.
        m_db->exec(
            QStringLiteral("INSERT INTO T (Код_записи, Код_болезни, №_извещения, ФИО_больного, диагноз, "
                           "дата_отравления, дата_документа, дата_поступления) "
                           "VALUES (%1, %2, '%1/24', %3, %4, %5, %6, %7)")
                .arg(key)
                .arg(diagnosisKey.isNull() ? QStringLiteral("NULL") : diagnosisKey, text(patient),
                     text(diagnosis), text(poisoned), text(document), text(admitted)));
    }

    // Grid rows as "key: reason".
    QStringList listed()
    {
        // Keeps the grid's own order and gives one entry for each row, so a case with two problems
        // would appear twice.
        QStringList out;
        const QAbstractItemModel *m = window()->Grid->model();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, DataCheckWindow::KeyColumn).data().toString() + QStringLiteral(": ") +
                       m->index(r, DataCheckWindow::ReasonColumn).data().toString();
        return out;
    }

    // The first row of the case, or -1 when the check did not list it; tests use the -1 to show
    // that a case is clean.
    int gridRowOf(int key)
    {
        const QAbstractItemModel *m = window()->Grid->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, DataCheckWindow::KeyColumn).data().toInt() == key)
                return r;
        return -1;
    }

    // A failed check in here returns from this helper only, and the calling test goes on. Callers
    // read the grid straight afterwards, so they count on the check being finished when trigger()
    // returns.
    void runCheckFromMenu()
    {
        auto *item = form()->findChild<QAction *>(QStringLiteral("NServiceDataCheck"));
        QVERIFY(item);
        QCOMPARE(item->text(), QStringLiteral("Проверка данных"));
        item->trigger();
        QVERIFY(window()->isVisible());
        QCOMPARE(window()->windowTitle(), QStringLiteral("Проверка данных"));
    }

  private slots:
    void init()
    {
        // One list serves all the tests, so it is emptied first. Recording begins before the
        // program starts, so that failures during the start count too.
        m_failures.clear();
        recordFailuresIn(m_failures);
        m_db = std::make_unique<TestDb>(TestDb::Fill::Empty);
        // Only diagnoses 1 and 2 exist. Case 26 below relies on there being no 7, and the cases
        // with diagnosis -3 on there being no -3.
        m_db->exec("INSERT INTO diagnoz (ID, Название) VALUES (1, 'Отравление угарным газом')");
        m_db->exec("INSERT INTO diagnoz (ID, Название) VALUES (2, 'Отравление метанолом')");
        const QString text = QStringLiteral("Отравление");
        const QDate today = QDate::currentDate();
        // Clean: admitted on the day of the poisoning though written without
        // its hour; a document of today; the first day of 1900.
        store(10, "1", "Сидоров Семён", text, "2024-01-05 10:00:00", "2024-01-05 00:00:00",
              "2024-01-05 00:00:00");
        // The upper edge of the future rule: today's date is still allowed here, while case 22 is
        // admitted tomorrow and must be reported.
        store(11, "2", "Петров Пётр", text, day(today.addDays(-1)), day(today), day(today));
        store(12, "1", "Кузнецов Илья", text, "1900-01-01 00:00:00", "1900-01-02 00:00:00",
              "1900-01-03 00:00:00");
        // One problem each.
        store(20, "1", "Орлов Олег", text, "2024-02-10 00:00:00", "2024-02-10 00:00:00",
              "2024-02-08 00:00:00");
        // Poisoned on the 3rd, document of the 1st, admitted on the 4th: the admission is in
        // order, so the document's date is the only thing wrong.
        store(21, "1", "Зайцев Юрий", text, "2024-02-03 00:00:00", "2024-02-01 00:00:00",
              "2024-02-04 00:00:00");
        store(22, "2", "Волков Павел", text, "2024-02-03 00:00:00", "2024-02-03 00:00:00",
              day(today.addDays(1)));
        // With no poisoning and no admission date the order rules have nothing to compare, which
        // leaves the 1900 rule alone. The date is one day before the earliest one that case 12
        // shows to be accepted.
        store(23, "2", "Лебедев Игорь", text, QString(), "1899-12-31 00:00:00", QString());
        // Two blanks, not an empty text: a name made of blanks must count as missing.
        store(24, "1", "  ", text, "2024-04-01 00:00:00", "2024-04-01 00:00:00", "2024-04-02 00:00:00");
        // The diagnosis is stored as an empty text; checkAgainReadsAfresh() expects the same
        // reason for a NULL one.
        store(25, "2", "Морозов Антон", "", "2024-04-01 00:00:00", "2024-04-01 00:00:00",
              "2024-04-02 00:00:00");
        store(26, "7", "Новиков Глеб", text, "2024-04-01 00:00:00", "2024-04-01 00:00:00",
              "2024-04-02 00:00:00");
        // No diagnosis key at all, which has a reason of its own, apart from the unknown key of
        // case 26.
        store(27, QString(), "Фёдоров Лев", text, "2024-04-01 00:00:00", "2024-04-01 00:00:00",
              "2024-04-02 00:00:00");
        // Repeats under the notice's rule: three days apart, the name in
        // other case and blanks; a name folded in full.
        store(30, "1", "Иванов Иван", text, "2024-03-10 00:00:00", "2024-03-10 00:00:00",
              "2024-03-11 00:00:00");
        // Three days are counted by date, not by hours. This case is 90 hours after case 30 and
        // still its repeat, the 13th against the 10th; case 40 is only 78 hours after this one and
        // is not, the 17th against the 13th.
        store(31, "1", "ИВАНОВ  ИВАН", text, "2024-03-13 18:00:00", "2024-03-14 00:00:00",
              "2024-03-14 00:00:00");
        store(32, "2", "Straße Anna", text, "2024-05-01 00:00:00", "2024-05-01 00:00:00",
              "2024-05-02 00:00:00");
        store(33, "2", "STRASSE ANNA", text, "2024-05-02 00:00:00", "2024-05-02 00:00:00",
              "2024-05-03 00:00:00");
        // Not repeats: four days after the last one, another diagnosis,
        // another name.
        store(40, "1", "Иванов Иван", text, "2024-03-17 00:00:00", "2024-03-17 00:00:00",
              "2024-03-18 00:00:00");
        // Same name and same day as case 30, so only the diagnosis keeps the two apart.
        store(41, "2", "Иванов Иван", text, "2024-03-10 00:00:00", "2024-03-10 00:00:00",
              "2024-03-11 00:00:00");
        // Same day and diagnosis as case 30, so only the name keeps the two apart.
        store(42, "1", "Иванов Пётр", text, "2024-03-10 00:00:00", "2024-03-10 00:00:00",
              "2024-03-11 00:00:00");
        m_db->advanceKeys();
        // Started only once the cases are stored, so the program opens on the full register.
        m_startup = startDesk(*m_db);
        QVERIFY(m_startup);
        form()->show();
        // Lets the events caused by showing the form be handled before a test begins to click.
        QCoreApplication::processEvents();
        QVERIFY(window());
    }
    void cleanup()
    {
        // The program goes before the database it uses. The failures are looked at last, so that
        // those recorded while shutting down count, and because a failed check would leave the
        // function before the resets.
        m_startup.reset();
        m_db.reset();
        QVERIFY2(m_failures.isEmpty(), qPrintable(m_failures.join('\n')));
    }

    // Every problem case with its reason, each once, and nothing of the
    // clean ones.
    void listsEachProblemWithItsReason()
    {
        runCheckFromMenu();
        const QString tomorrow =
            Dataset::displayText(QDateTime(QDate::currentDate().addDays(1), QTime(0, 0)));
        const QString lastDay = Dataset::displayText(QDateTime(QDate(1899, 12, 31), QTime(0, 0)));
        // Compared as a whole list, so the order matters as well: rows are expected by rising key.
        // Cases 10 to 12 and 40 to 42 must be absent, and each of the two pairs is named from both
        // sides.
        const QStringList expected = {
            QStringLiteral("20: Дата отравления позже даты поступления"),
            QStringLiteral("21: Дата документа раньше даты отравления"),
            QStringLiteral("22: Дата в будущем: дата поступления ") + tomorrow,
            QStringLiteral("23: Дата раньше 1900 года: дата документа ") + lastDay,
            QStringLiteral("24: Не указаны фамилия, имя, отчество"),
            QStringLiteral("25: Не указан диагноз"),
            QStringLiteral("26: Нет диагноза с кодом 7"),
            QStringLiteral("27: Не указан код диагноза"),
            QStringLiteral("30: Возможный повтор случая с кодом записи 31"),
            QStringLiteral("31: Возможный повтор случая с кодом записи 30"),
            QStringLiteral("32: Возможный повтор случая с кодом записи 33"),
            QStringLiteral("33: Возможный повтор случая с кодом записи 32"),
        };
        QCOMPARE(listed(), expected);
        // Problems found and cases concerned are equal here because no fixture case has more than
        // one problem.
        QCOMPARE(window()->CountLabel->text(), QStringLiteral("Найдено: 12 (случаев: 12)"));
        const QAbstractItemModel *m = window()->Grid->model();
        // Case 31 has capitals, a double blank and an hour other than midnight, so these columns
        // show that the grid gives the stored values and not the folded name or the bare day used
        // for matching.
        const int r = gridRowOf(31);
        QCOMPARE(m->index(r, DataCheckWindow::NoticeColumn).data().toString(), QStringLiteral("31/24"));
        QCOMPARE(m->index(r, DataCheckWindow::PatientColumn).data().toString(),
                 QStringLiteral("ИВАНОВ  ИВАН"));
        QCOMPARE(m->index(r, DataCheckWindow::PoisonedColumn).data().toString(),
                 Dataset::displayText(QDateTime(QDate(2024, 3, 13), QTime(18, 0))));
    }

    // «Проверить» reads the register afresh: a case mended elsewhere drops
    // out, a case spoilt elsewhere comes in.
    void checkAgainReadsAfresh()
    {
        runCheckFromMenu();
        // Makes sure the case is listed now, or its absence after the second check would prove
        // nothing.
        QVERIFY(gridRowOf(24) >= 0);
        // Both changes go straight to the database, past the program, so only a new reading can
        // bring them into the grid.
        m_db->exec("UPDATE T SET ФИО_больного = 'Соколов Марк' WHERE Код_записи = 24");
        m_db->exec("UPDATE T SET диагноз = NULL WHERE Код_записи = 10");
        QTest::mouseClick(window()->CheckButton, Qt::LeftButton);
        QCOMPARE(gridRowOf(24), -1);
        QVERIFY(listed().contains(QStringLiteral("10: Не указан диагноз")));
        // One case out and one in leaves 12 again, so the count alone would not show the change;
        // the two checks above do.
        QCOMPARE(window()->CountLabel->text(), QStringLiteral("Найдено: 12 (случаев: 12)"));
    }

    // Two cases are a repeat exactly when the notice would call them one:
    // names one under full case folding, blanks run together.
    void repeatsAsTheNoticeHasThem_data()
    {
        // Both names end up stored here, as cases 50 and 51; the order within the pair does not
        // matter to the rule.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("same");
        QTest::newRow("sharp s typed in capitals") << "Straße Otto"
                                                   << "STRASSE OTTO" << true;
        QTest::newRow("capital sharp s") << "GROẞ Otto"
                                         << "Gross otto" << true;
        QTest::newRow("Greek capitals and final sigma") << "ΣΑΣ Νίκος"
                                                        << "σας νίκος" << true;
        QTest::newRow("ligature fi") << "ﬁlatov Ivan"
                                     << "FILATOV IVAN" << true;
        QTest::newRow("Cyrillic with Ё") << "Ёлкин Пётр"
                                         << "ЁЛКИН ПЁТР" << true;
        QTest::newRow("Armenian") << "Պետրոսյան Արամ"
                                  << "պետրոսյան արամ" << true;
        // Blanks at the ends are dropped and a tab counts as a blank, besides the run in the
        // middle being taken as one.
        QTest::newRow("case and blanks") << "Смирнов Ян"
                                         << "  сМИРНОВ   ян\t" << true;
        // The sharp s folds to two letters, giving "strasse", which is not "strase".
        QTest::newRow("sharp s is not one s") << "Straße Otto"
                                              << "Strase Otto" << false;
        QTest::newRow("Е is not Ё") << "Ёлкин Пётр"
                                    << "Елкин Пётр" << false;
        QTest::newRow("a blank is not nothing") << "Смирнов Ян"
                                                << "СмирновЯн" << false;
    }
    void repeatsAsTheNoticeHasThem()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, same);
        const QString text = QStringLiteral("Отравление");
        // Two days apart and of one diagnosis, so the names alone decide. No fixture case of
        // diagnosis 2 has a poisoning date near June 2024, so these two can pair only with each
        // other.
        store(50, "2", stored, text, "2024-06-01 00:00:00", "2024-06-01 00:00:00", "2024-06-02 00:00:00");
        store(51, "2", typed, text, "2024-06-03 00:00:00", "2024-06-03 00:00:00", "2024-06-04 00:00:00");
        runCheckFromMenu();
        const QStringList all = listed();
        QCOMPARE(all.contains(QStringLiteral("50: Возможный повтор случая с кодом записи 51")), same);
        QCOMPARE(all.contains(QStringLiteral("51: Возможный повтор случая с кодом записи 50")), same);
        // Nothing else is wrong with case 50, so it is in the grid exactly when it is a repeat.
        QCOMPARE(gridRowOf(50) >= 0, same);
    }

    // Three cases of one diagnosis: the first and last are repeats of each
    // other by the rule, the middle one's name is another one.
    void repeatsAcrossAnotherName()
    {
        const QString text = QStringLiteral("Отравление");
        store(60, "2", "Смирнов Ян", text, "2024-06-01 00:00:00", "2024-06-01 00:00:00", "2024-06-02 00:00:00");
        // Lies between the other two by date, so comparing each case only with the next one of its
        // diagnosis would miss the pair 60 and 62.
        store(61, "2", "СмирновЯн", text, "2024-06-02 00:00:00", "2024-06-02 00:00:00", "2024-06-03 00:00:00");
        store(62, "2", "смирнов  ян", text, "2024-06-03 00:00:00", "2024-06-03 00:00:00", "2024-06-04 00:00:00");
        runCheckFromMenu();
        const QStringList all = listed();
        QVERIFY2(all.contains(QStringLiteral("60: Возможный повтор случая с кодом записи 62")), qPrintable(all.join(u'\n')));
        QVERIFY(all.contains(QStringLiteral("62: Возможный повтор случая с кодом записи 60")));
        // Searched for without the partner's key, so that a pairing with either neighbour would be
        // caught.
        QVERIFY(!all.join(u'\n').contains(QStringLiteral("61: Возможный повтор")));
    }

    // The check cut into parts finds what it finds whole, negative keys and
    // diagnoses too (Access's random AutoNumber gives them).
    void partsFindWhatTheWholeFinds_data()
    {
        QTest::addColumn<int>("parts");
        QTest::newRow("2 parts") << 2;
        QTest::newRow("3 parts") << 3;
        QTest::newRow("4 parts") << 4;
    }
    void partsFindWhatTheWholeFinds()
    {
        QFETCH(int, parts);
        const QString text = QStringLiteral("Отравление");
        store(-5, "1", "", text, "2024-06-01 00:00:00", "2024-06-01 00:00:00", "2024-06-02 00:00:00");
        // Diagnosis -3 is not in the list, which is a problem of its own, so the checks below ask
        // whether the repeats are among the findings and not whether they are all of them.
        store(-7, "-3", "Орлов Олег", text, "2024-06-01 00:00:00", "2024-06-01 00:00:00", "2024-06-02 00:00:00");
        store(-8, "-3", "Орлов Олег", text, "2024-06-02 00:00:00", "2024-06-02 00:00:00", "2024-06-03 00:00:00");
        const auto described = [](const std::vector<DataCheckFinding> &found) {
            QStringList out;
            for (const DataCheckFinding &f : found)
                out << QStringLiteral("%1: %2").arg(f.key).arg(f.reason);
            // Sorted because the order of findings may depend on the parts. Repeated entries are
            // kept, so a finding reported by two parts would make the lists differ.
            out.sort();
            return out;
        };
        Connection *conn = dm()->ADOConnection1;
        // One part is the undivided check. The fixed day keeps both runs on the same "today", even
        // if midnight passes between them.
        const QStringList whole = described(DataCheck::run(conn, QDate(2025, 1, 1), 1));
        // These three make sure the negative keys are found at all; otherwise two results lacking
        // them would still be equal.
        QVERIFY(whole.contains(QStringLiteral("-5: Не указаны фамилия, имя, отчество")));
        QVERIFY(whole.contains(QStringLiteral("-7: Возможный повтор случая с кодом записи -8")));
        QVERIFY(whole.contains(QStringLiteral("-8: Возможный повтор случая с кодом записи -7")));
        QCOMPARE(described(DataCheck::run(conn, QDate(2025, 1, 1), parts)), whole);
    }

    // «Показать» moves the diagnosis list to the case's diagnosis, then the
    // register to the case, from wherever they stood.
    void showMovesTheRegister_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("diagnosis");
        QTest::newRow("diagnosis 1") << 20 << 1;
        QTest::newRow("diagnosis 2") << 33 << 2;
        QTest::newRow("a repeat of diagnosis 1") << 31 << 1;
    }
    void showMovesTheRegister()
    {
        QFETCH(int, key);
        QFETCH(int, diagnosis);
        runCheckFromMenu();
        Dataset *list = dm()->ADOTable2;
        // Start on the other diagnosis, at its first case.
        const int idField = list->fieldIndex(QStringLiteral("ID"));
        // Moves to the last diagnosis that is not the wanted one. With two diagnoses that is the
        // other one, so the button has to move the list as well as the register.
        for (int i = 0; i < list->recordCount(); ++i)
            if (list->rowValue(i, idField).toInt() != diagnosis)
                list->moveTo(i);
        QVERIFY(list->value(QStringLiteral("ID")).toInt() != diagnosis);
        const int row = gridRowOf(key);
        QVERIFY(row >= 0);
        window()->Grid->setCurrentIndex(window()->Grid->model()->index(row, 0));
        QVERIFY(window()->ShowButton->isEnabled());
        QTest::mouseClick(window()->ShowButton, Qt::LeftButton);
        // The diagnosis list is checked before the register, which shows the cases of the current
        // diagnosis.
        QCOMPARE(list->value(QStringLiteral("ID")).toInt(), diagnosis);
        QCOMPARE(dm()->ADOTable1->value(QStringLiteral("Код_записи")).toInt(), key);
        // An empty status means success; the test below expects the case's key there when the move
        // is impossible.
        QVERIFY(window()->StatusLabel->text().isEmpty());
    }

    // A case the register cannot hold (no diagnosis of the list) is told of,
    // and the register stays where it was.
    void showCaseOutsideTheRegister_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("unknown diagnosis") << 26;
        QTest::newRow("no diagnosis key") << 27;
    }
    void showCaseOutsideTheRegister()
    {
        QFETCH(int, key);
        runCheckFromMenu();
        // Taken after the check has run and before the click, so that only the button can account
        // for a difference.
        const QVariant before = dm()->ADOTable1->value(QStringLiteral("Код_записи"));
        window()->Grid->setCurrentIndex(window()->Grid->model()->index(gridRowOf(key), 0));
        QTest::mouseClick(window()->ShowButton, Qt::LeftButton);
        QCOMPARE(dm()->ADOTable1->value(QStringLiteral("Код_записи")), before);
        // Only the key is looked for, which leaves the wording of the message free.
        QVERIFY(window()->StatusLabel->text().contains(QString::number(key)));
    }
};

QTEST_MAIN(TestDataCheck)
#include "test_datacheck.moc"
