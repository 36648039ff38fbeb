// The statement history: what the query windows record as they run on the
// real database, and the «Журнал запросов» window over it (filter, recall
// into the free query window, saving to a file).
#include "datamodulefixture.h"
#include "failurelog.h"
#include "queryrunner.h"
#include "sqlmonitor.h"
#include "statementhistory.h"
#include "statementhistorywindow.h"
#include "tform14.h"
#include "tform3.h"
#include "tform4.h"
#include "tform6.h"

#include <QApplication>
#include <QClipboard>
#include <QDirIterator>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

namespace
{

// Every file under a folder, with its size and time, to see that nothing
// was written there.
QStringList filesUnder(const QString &dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        out << it.filePath() + u' ' + QString::number(it.fileInfo().size()) + u' ' +
                   it.fileInfo().lastModified().toString(Qt::ISODateWithMs);
    }
    out.sort();
    return out;
}

// The statements the window's list shows, top to bottom, as it keeps them.
QStringList listed(const StatementHistoryWindow &w)
{
    QStringList out;
    for (int row = 0; row < w.List->topLevelItemCount(); ++row)
        out << w.List->topLevelItem(row)->toolTip(3);
    return out;
}

} // namespace

class TestHistory : public QObject
{
    Q_OBJECT

    std::unique_ptr<DataModuleFixture> m_fx;
    QStringList m_told; // what the error display would have shown

    StatementHistory *history() const { return m_fx->dm()->ADOConnection1->history(); }

    // Rows of T whose `field` holds `keyword`, letters of any case, counted
    // here over the values as read plainly.
    int containing(const QString &field, const QString &keyword) const
    {
        TestConnection c(m_fx->db());
        QSqlQuery q(c.db());
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT %1 FROM T").arg(field)))
            qFatal("cannot read the register");
        int n = 0;
        while (q.next())
            n += q.value(0).toString().contains(keyword, Qt::CaseInsensitive) ? 1 : 0;
        return n;
    }

  private slots:
    void initTestCase()
    {
        m_fx = std::make_unique<DataModuleFixture>(TestDb::Fill::Demo);
        recordFailuresIn(m_told);
        QStringList reports;
        m_fx->open([&reports](const QString &m) { reports << m; });
        QVERIFY2(reports.isEmpty(), qPrintable(reports.join(u'\n')));
    }

    void cleanupTestCase() { m_fx.reset(); }

    void init() { m_told.clear(); }

    // Each window's run is kept with its caption and the rows it opened
    // with, the statement exactly as its monitor showed it.
    void windowsRecordTheirStatements_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("поиск по диагнозу") << "Form4";
        QTest::newRow("поиск по ФИО") << "Form6";
        QTest::newRow("отчёт за период") << "Form14";
        QTest::newRow("расширенный запрос") << "Form3";
    }
    void windowsRecordTheirStatements()
    {
        QFETCH(QString, window);
        std::unique_ptr<QWidget> w;
        SqlMonitor *memo = nullptr;
        QPushButton *run = nullptr;
        int expected = -1;
        if (window == "Form4" || window == "Form6") {
            const bool diagnosis = window == "Form4";
            auto *f = diagnosis ? static_cast<QWidget *>(new TForm4(m_fx->dm())) : new TForm6(m_fx->dm());
            w.reset(f);
            auto *edit = f->findChild<QLineEdit *>(QStringLiteral("Edit1"));
            const QString keyword = diagnosis ? QStringLiteral("ОТРАВЛ") : QStringLiteral("ов");
            edit->setText(keyword);
            expected =
                containing(diagnosis ? QStringLiteral("диагноз") : QStringLiteral("ФИО_больного"), keyword);
        } else if (window == "Form14") {
            auto *f = new TForm14(m_fx->dm());
            w.reset(f);
            f->Edit1->setText(QStringLiteral("1/1/1900"));
            f->Edit2->setText(QStringLiteral("1/1/2100"));
            expected = m_fx->db()
                           .scalar(QStringLiteral("SELECT COUNT(*) FROM T WHERE дата_отравления IS NOT NULL"))
                           .toInt();
        } else {
            auto *f = new TForm3(m_fx->dm());
            w.reset(f);
            f->Memo1->setPlainText(QStringLiteral("SELECT *\nFROM T\nWHERE Код_записи <= 7;"));
            expected =
                m_fx->db().scalar(QStringLiteral("SELECT COUNT(*) FROM T WHERE Код_записи <= 7")).toInt();
        }
        memo = w->findChild<SqlMonitor *>(QStringLiteral("Memo1"));
        run = w->findChild<QPushButton *>(QStringLiteral("Button1"));
        QVERIFY(memo && run);
        QVERIFY(expected > 0);

        const qsizetype before = history()->entries().size();
        const QDateTime start = QDateTime::currentDateTime();
        QTest::mouseClick(run, Qt::LeftButton);
        QVERIFY2(m_told.isEmpty(), qPrintable(m_told.join(u'\n')));
        QCOMPARE(history()->entries().size(), before + 1);
        const StatementRecord &r = history()->entries().last();
        QCOMPARE(r.window, w->windowTitle());
        QVERIFY(!r.window.isEmpty());
        QCOMPARE(r.statement, QueryRunner::monitorText(memo));
        QVERIFY(r.statement.startsWith(QStringLiteral("SELECT")));
        QVERIFY(r.rows.has_value());
        QCOMPARE(*r.rows, expected);
        QVERIFY(r.error.isEmpty());
        QVERIFY(r.at >= start.addSecs(-1) && r.at <= QDateTime::currentDateTime());
    }

    // A statement the database refuses is kept with the message the user
    // was shown; one refused before it ran (a bad date) is no statement run.
    void failuresAreRecorded()
    {
        TForm3 form3(m_fx->dm());
        form3.Memo1->setPlainText(QStringLiteral("SELECT * FROM НетТакойТаблицы"));
        const qsizetype before = history()->entries().size();
        QTest::mouseClick(form3.Button1, Qt::LeftButton);
        QCOMPARE(m_told.size(), 1);
        QCOMPARE(history()->entries().size(), before + 1);
        const StatementRecord &r = history()->entries().last();
        QCOMPARE(r.window, QString("Расширенный запрос"));
        QCOMPARE(r.statement, QString("SELECT * FROM НетТакойТаблицы"));
        QVERIFY(!r.rows.has_value());
        QCOMPARE(r.error, m_told.first());

        TForm14 form14(m_fx->dm());
        form14.Edit1->setText(QStringLiteral("13/1/2004"));
        QTest::mouseClick(form14.Button1, Qt::LeftButton);
        QCOMPARE(m_told.size(), 2);
        QCOMPARE(history()->entries().size(), before + 1);
    }

    // The window shows the entries newest first, narrowed to those whose
    // statement or window holds the filter's text in any case.
    void filter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("shown");
        const QStringList all{"SELECT 4 -- грибы", "SELECT 3 -- Ёж", "SELECT 2 -- spirit", "SELECT 1"};
        QTest::newRow("пустой") << "" << all;
        QTest::newRow("ё и Ё") << "ёж" << QStringList{"SELECT 3 -- Ёж"};
        QTest::newRow("латиница") << "SPIRIT" << QStringList{"SELECT 2 -- spirit"};
        QTest::newRow("окно, заглавные") << "ВЫВОД ПО" << QStringList{"SELECT 3 -- Ёж", "SELECT 1"};
        QTest::newRow("окно и запрос") << "гриб" << QStringList{"SELECT 4 -- грибы", "SELECT 2 -- spirit"};
        QTest::newRow("ничего") << "ртуть" << QStringList{};
        QTest::newRow("знак LIKE как есть") << "%" << QStringList{};
    }
    void filter()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, shown);
        StatementHistory h;
        StatementHistoryWindow w(&h);
        w.show();
        h.recordRows(QStringLiteral("Вывод по дате"), QStringLiteral("SELECT 1"), 1);
        h.recordFailure(QStringLiteral("Грибное окно"), QStringLiteral("SELECT 2 -- spirit"),
                        QStringLiteral("нет"));
        h.recordRows(QStringLiteral("ВЫВОД ПО ДАТЕ"), QStringLiteral("SELECT 3 -- Ёж"), 3);
        h.recordRows(QStringLiteral("Расширенный запрос"), QStringLiteral("SELECT 4 -- грибы"), 4);
        w.FilterEdit->setText(filter);
        QCOMPARE(listed(w), shown);
        // An entry that comes in while filtered shows only when it passes.
        h.recordRows(QStringLiteral("Расширенный запрос"), QStringLiteral("SELECT 5 -- ЁЖИК"), 5);
        QCOMPARE(listed(w).contains(QStringLiteral("SELECT 5 -- ЁЖИК")),
                 QStringLiteral("SELECT 5 -- ЁЖИК").contains(filter, Qt::CaseInsensitive) ||
                     QStringLiteral("Расширенный запрос").contains(filter, Qt::CaseInsensitive));
        w.FilterEdit->clear();
        QCOMPARE(listed(w).size(), 5);
    }

    // The oldest entries go once the history is full.
    void capacity()
    {
        StatementHistory h;
        for (int i = 0; i < StatementHistory::Capacity + 5; ++i)
            h.recordRows(QStringLiteral("Окно"), QStringLiteral("SELECT %1").arg(i), i);
        // Filled as it is shown, the entries having come while there was none.
        StatementHistoryWindow w(&h);
        QCOMPARE(w.List->topLevelItemCount(), 0);
        w.show();
        QCOMPARE(h.entries().size(), StatementHistory::Capacity);
        QCOMPARE(h.entries().first().statement, QString("SELECT 5"));
        QCOMPARE(h.entries().last().statement, QString("SELECT %1").arg(StatementHistory::Capacity + 4));
        QCOMPARE(w.List->topLevelItemCount(), StatementHistory::Capacity);
        QCOMPARE(listed(w).first(), QString("SELECT %1").arg(StatementHistory::Capacity + 4));
        QCOMPARE(listed(w).last(), QString("SELECT 5"));
        // The selection stays on its entry while the oldest are dropped.
        w.List->setCurrentItem(w.List->topLevelItem(10));
        const QString chosen = w.StatementView->toPlainText();
        h.recordRows(QStringLiteral("Окно"), QStringLiteral("SELECT новый"), 0);
        QCOMPARE(w.StatementView->toPlainText(), chosen);
        QCOMPARE(w.List->currentItem()->toolTip(3), chosen);
    }

    // «В расширенный запрос» puts the chosen statement, lines and all, into
    // the free query window's monitor and shows it; run there, it is
    // recorded again.
    void recallIntoFreeQuery()
    {
        TForm3 form3(m_fx->dm());
        TForm4 form4(m_fx->dm());
        StatementHistoryWindow w(history());
        w.show();
        QVERIFY(!w.RecallButton->isEnabled());
        w.setFreeQueryWindow(&form3);
        form4.Edit1->setText(QStringLiteral("алкоголь"));
        QTest::mouseClick(form4.Button1, Qt::LeftButton);
        form3.Memo1->setPlainText(QStringLiteral("SELECT Код_записи\nFROM T\nWHERE Код_записи < 3"));
        QTest::mouseClick(form3.Button1, Qt::LeftButton);
        QVERIFY2(m_told.isEmpty(), qPrintable(m_told.join(u'\n')));
        const QString searched = QueryRunner::monitorText(form4.Memo1);

        w.FilterEdit->setText(form4.windowTitle());
        QCOMPARE(listed(w).first(), searched);
        w.List->setCurrentItem(w.List->topLevelItem(0));
        QVERIFY(w.RecallButton->isEnabled());
        form3.Memo1->setPlainText(QStringLiteral("что-то своё"));
        QTest::mouseClick(w.RecallButton, Qt::LeftButton);
        QVERIFY(form3.isVisible());
        QCOMPARE(QueryRunner::monitorText(form3.Memo1), searched);
        // Shown, not run: the user runs it.
        QCOMPARE(history()->entries().last().window, form3.windowTitle());
        QTest::mouseClick(form3.Button1, Qt::LeftButton);
        QVERIFY2(m_told.isEmpty(), qPrintable(m_told.join(u'\n')));
        const StatementRecord &again = history()->entries().last();
        QCOMPARE(again.statement, searched);
        QCOMPARE(again.window, form3.windowTitle());
        QCOMPARE(*again.rows, containing(QStringLiteral("диагноз"), QStringLiteral("алкоголь")));

        // A statement of several lines comes back with its lines.
        w.FilterEdit->setText(QStringLiteral("код_записи < 3"));
        QCOMPARE(w.List->topLevelItemCount(), 1);
        w.List->setCurrentItem(w.List->topLevelItem(0));
        QTest::mouseClick(w.RecallButton, Qt::LeftButton);
        QCOMPARE(QueryRunner::monitorText(form3.Memo1),
                 QString("SELECT Код_записи\nFROM T\nWHERE Код_записи < 3"));
    }

    // «Сохранить журнал…» writes what the list shows, in its order, as UTF-8
    // text, to the file the user named; a cancelled dialog writes nothing.
    void saveWritesTheList()
    {
        StatementHistory h;
        StatementHistoryWindow w(&h);
        w.show();
        h.recordRows(QStringLiteral("Вывод по дате"), QStringLiteral("SELECT *\nFROM T;"), 12);
        h.recordFailure(QStringLiteral("Расширенный запрос"), QStringLiteral("SELECT * FROM Нет"),
                        QStringLiteral("Таблицы «Нет» в базе нет"));
        h.recordRows(QStringLiteral("Поиск"), QStringLiteral("SELECT 'Ёж'"), 0);
        h.recordRows(QStringLiteral("Вывод по дате"), QStringLiteral("SELECT 2"), 2);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("журнал.txt"));
        int asked = 0;
        QString answer;
        w.setFileNameQuestion(
            [&](QWidget *, const QString &, const QString &, const QString &, bool forWriting) {
                ++asked;
                if (!forWriting)
                    qFatal("the journal is written, not read");
                return answer;
            });

        QTest::mouseClick(w.SaveButton, Qt::LeftButton);
        QCOMPARE(asked, 1);
        QCOMPARE(filesUnder(dir.path()), QStringList());

        const auto stamp = [&](int i) {
            return h.entries()[i].at.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        };
        answer = path;
        QTest::mouseClick(w.SaveButton, Qt::LeftButton);
        QVERIFY2(m_told.isEmpty(), qPrintable(m_told.join(u'\n')));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()),
                 stamp(3) + " — Вывод по дате — записей: 2\nSELECT 2\n\n" + stamp(2) +
                     " — Поиск — записей: 0\nSELECT 'Ёж'\n\n" + stamp(1) +
                     " — Расширенный запрос — ошибка: Таблицы «Нет» в базе нет\nSELECT * FROM Нет\n\n" +
                     stamp(0) + " — Вывод по дате — записей: 12\nSELECT *\nFROM T;\n\n");
        f.close();

        // Filtered, the file holds what is shown, and replaces the old one.
        w.FilterEdit->setText(QStringLiteral("вывод"));
        QTest::mouseClick(w.SaveButton, Qt::LeftButton);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()), stamp(3) + " — Вывод по дате — записей: 2\nSELECT 2\n\n" +
                                                     stamp(0) +
                                                     " — Вывод по дате — записей: 12\nSELECT *\nFROM T;\n\n");
        QCOMPARE(filesUnder(dir.path()).size(), 1);

        // A file that cannot be written is told, not passed over.
        answer = dir.filePath(QStringLiteral("нет-папки/журнал.txt"));
        QTest::mouseClick(w.SaveButton, Qt::LeftButton);
        QCOMPARE(m_told.size(), 1);
        QVERIFY(m_told.first().contains(answer));
    }

    // The journal is text to read, but a spreadsheet may open it, taking its
    // lines and their tab-separated pieces for cells: a piece that it would
    // run as a formula is saved with ' in front, whether the desk typed it
    // or the database said it. Nothing else of a statement changes.
    void savedJournalRunsNoFormula_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("saved"); // empty: the database refuses it
        QTest::newRow("= на своей строке") << "SELECT Код_записи FROM T WHERE Код_записи\n=1"
                                           << "SELECT Код_записи FROM T WHERE Код_записи\n'=1";
        QTest::newRow("комментарий") << "SELECT 1 AS n\n-- =HYPERLINK(\"http://evil.example\")"
                                     << "SELECT 1 AS n\n'-- =HYPERLINK(\"http://evil.example\")";
        QTest::newRow("после табуляции") << "SELECT\t-1 AS n"
                                         << "SELECT\t'-1 AS n";
        QTest::newRow("отступ табуляцией") << "SELECT\n\t+1 AS n"
                                           << "SELECT\n\t'+1 AS n";
        QTest::newRow("@ в тексте запроса") << "SELECT '\n@SUM(1)' AS n"
                                            << "SELECT '\n'@SUM(1)' AS n";
        QTest::newRow("знаки внутри строки") << "SELECT 1 - 1 AS n, 'a=b' AS t"
                                             << "SELECT 1 - 1 AS n, 'a=b' AS t";
        QTest::newRow("ошибка базы") << "SELECT * FROM \"=HYPERLINK(1)\"\n=2" << QString();
    }
    void savedJournalRunsNoFormula()
    {
        QFETCH(QString, statement);
        QFETCH(QString, saved);
        StatementHistory h;
        StatementHistoryWindow w(&h);
        w.show();
        {
            // Run on the real database; the entry, as recorded, is taken
            // into a history of its own, so the journal holds it alone.
            TForm3 form3(m_fx->dm());
            form3.Memo1->setPlainText(statement);
            const qsizetype before = history()->entries().size();
            QTest::mouseClick(form3.Button1, Qt::LeftButton);
            QCOMPARE(history()->entries().size(), before + 1);
            QCOMPARE(m_told.size(), saved.isEmpty() ? 1 : 0);
            const StatementRecord &r = history()->entries().last();
            QCOMPARE(r.statement, statement);
            if (r.rows)
                h.recordRows(r.window, r.statement, *r.rows);
            else
                h.recordFailure(r.window, r.statement, r.error);
        }
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("журнал.txt"));
        w.setFileNameQuestion(
            [&](QWidget *, const QString &, const QString &, const QString &, bool) { return path; });
        QTest::mouseClick(w.SaveButton, Qt::LeftButton);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        if (!saved.isEmpty())
            QVERIFY2(text.contains(QStringLiteral(" — записей: %1\n").arg(*h.entries().last().rows) + saved +
                                   QStringLiteral("\n\n")),
                     qPrintable(text));
        // No line, nor piece of one after a tab, begins a formula.
        static const QRegularExpression formula(QStringLiteral("(^|[\\n\\r\\t])[=+\\-@]"));
        QVERIFY2(!text.contains(formula), qPrintable(text));
        if (saved.isEmpty())
            QVERIFY2(text.contains(QStringLiteral("\n'=2\n\n")), qPrintable(text));
    }

    // Ctrl+C in the list copies the current cell, as the view does, but
    // with ' before what a spreadsheet would run.
    void copyRunsNoFormula_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("copied");
        QTest::newRow("запрос") << 3 << "'-- =HYPERLINK(\"http://evil.example\") SELECT 1";
        QTest::newRow("результат") << 2 << "ошибка: нет\t'=1+1";
        QTest::newRow("окно") << 1 << "Расширенный запрос";
    }
    void copyRunsNoFormula()
    {
        QFETCH(int, column);
        QFETCH(QString, copied);
        StatementHistory h;
        StatementHistoryWindow w(&h);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        h.recordFailure(QStringLiteral("Расширенный запрос"),
                        QStringLiteral("-- =HYPERLINK(\"http://evil.example\")\nSELECT 1"),
                        QStringLiteral("нет\t=1+1"));
        w.List->setFocus();
        w.List->setCurrentIndex(w.List->model()->index(0, column));
        QApplication::clipboard()->clear();
        QTest::keySequence(w.List, QKeySequence::Copy);
        QCOMPARE(QApplication::clipboard()->text(), copied);
    }

    // Running, recording, filtering and recalling write no file anywhere:
    // not in the home folder, the configuration folder or the working one.
    void nothingWrittenUnasked()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        const QStringList configBefore = filesUnder(config);
        const QStringList cwdBefore = filesUnder(QDir::currentPath());

        {
            TForm3 form3(m_fx->dm());
            StatementHistoryWindow w(history());
            w.setFreeQueryWindow(&form3);
            w.setFileNameQuestion([](QWidget *, const QString &, const QString &, const QString &, bool) {
                qFatal("nothing asked for a file");
                return QString();
            });
            w.show();
            form3.Memo1->setPlainText(QStringLiteral("SELECT COUNT(*) FROM T"));
            QTest::mouseClick(form3.Button1, Qt::LeftButton);
            form3.Memo1->setPlainText(QStringLiteral("SELECT * FROM НетТакойТаблицы"));
            QTest::mouseClick(form3.Button1, Qt::LeftButton);
            w.FilterEdit->setText(QStringLiteral("count"));
            w.List->setCurrentItem(w.List->topLevelItem(0));
            QTest::mouseClick(w.RecallButton, Qt::LeftButton);
            QCOMPARE(QueryRunner::monitorText(form3.Memo1), QString("SELECT COUNT(*) FROM T"));
        }

        qputenv("HOME", oldHome);
        QCOMPARE(filesUnder(home.path()), QStringList());
        QCOMPARE(filesUnder(config), configBefore);
        QCOMPARE(filesUnder(QDir::currentPath()), cwdBefore);
    }
};

QTEST_MAIN(TestHistory)
#include "test_history.moc"
