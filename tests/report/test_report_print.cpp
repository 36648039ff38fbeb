// The period report printed through a real CUPS queue (scripts/cups-test-queue
// starts one for scripts/test): what reaches the printer is read back from the
// PDF the queue kept. Skipped when no test queue is running.
#include "casesfixture.h"
#include "failurelog.h"
#include "printcheck.h"
#include "report.h"
#include "reportprinter.h"
#include "tform13.h"

#include <QAction>
#include <QPrinterInfo>
#include <QPushButton>
#include <QtTest>

using namespace report;

class TestReportPrint : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();
    void printsToTheDefaultPrinter_data();
    void printsToTheDefaultPrinter();
    void secondPrintWhileGeneratingIsIgnored();
    void previewPrintsItsPages();
    void noDefaultAmongPrinters();
};

void TestReportPrint::initTestCase()
{
    if (printcheck::printer().isEmpty())
        QSKIP("TOXBASE_TEST_PRINTER is not set: no test print queue (scripts/cups-test-queue)");
    QCOMPARE(QPrinterInfo::defaultPrinter().printerName(), printcheck::printer());
}

void TestReportPrint::printsToTheDefaultPrinter_data()
{
    QTest::addColumn<int>("cases");
    QTest::addColumn<int>("pages");
    QTest::newRow("23 cases on two pages") << 23 << 2;
    QTest::newRow("3 cases on one page") << 3 << 1;
    QTest::newRow("no cases") << 0 << 1;
}

void TestReportPrint::printsToTheDefaultPrinter()
{
    QFETCH(int, cases);
    QFETCH(int, pages);
    CasesFixture f(cases);
    TForm13 form(f.dm());
    form.show();
    QFile::remove(printcheck::jobFile());
    const int before = printcheck::completedJobs();

    QTest::mouseClick(form.Button2, Qt::LeftButton);
    QVERIFY(printcheck::waitForJobs(before + 1));
    QCOMPARE(printcheck::completedJobs(), before + 1);

    const QString pdf = printcheck::jobFile();
    QCOMPARE(printcheck::pageCount(pdf), pages);
    QVERIFY(printcheck::run("pdfinfo", {pdf}).contains("612 x 792 pts (letter)"));
    const QString text = printcheck::pdfText(pdf);
    QVERIFY2(text.contains("ОТЧЁТ По отравлениям"), qPrintable(text));
    QVERIFY2(text.contains(QRegularExpression(QStringLiteral("Число записей-\\s*%1\\b").arg(cases))),
             qPrintable(text));
    for (int i = 0; i < cases; ++i)
        QVERIFY2(text.contains(printcheck::lineOf(f.line(i))), qPrintable(f.line(i).join(" | ")));
    // The column header on each page that lists cases, none on an empty
    // report. (On later pages the date-time covers "Дата" on paper, but a
    // covered text is still in the PDF's text, so only the rest is matched.)
    QCOMPARE(int(text.count(QRegularExpression("Часть\\s+диагноз"))), cases ? pages : 0);
    if (cases)
        QCOMPARE(f.dm()->ADOQuery1->currentIndex(), cases - 1);
}

void TestReportPrint::secondPrintWhileGeneratingIsIgnored()
{
    CasesFixture f(30);
    TForm13 form(f.dm());
    QFile::remove(printcheck::jobFile());
    const int before = printcheck::completedJobs();
    int nested = 0;
    bool nestedPrinted = true;
    connect(form.QuickRep1, &Report::generationStarted, this, [&] {
        ++nested;
        nestedPrinted = form.QuickRep1->print();
    });
    QVERIFY(form.QuickRep1->print());
    QCOMPARE(nested, 1);
    QVERIFY(!nestedPrinted);
    QVERIFY(printcheck::waitForJobs(before + 1));
    // Give a stray second job the time to show up before counting.
    QTest::qWait(500);
    QCOMPARE(printcheck::completedJobs(), before + 1);
    QCOMPARE(printcheck::pageCount(printcheck::jobFile()), 2);
}

void TestReportPrint::previewPrintsItsPages()
{
    CasesFixture f(46);
    TForm13 form(f.dm());
    QFile::remove(printcheck::jobFile());
    const int before = printcheck::completedJobs();
    int shown = -1;
    connect(
        form.QuickRep1, &Report::previewShown, this,
        [&](ReportPreview *w) {
            QTimer::singleShot(0, w, [&, w] {
                shown = w->pages().count();
                w->action("Print")->trigger();
                w->close();
            });
        },
        Qt::SingleShotConnection);
    QVERIFY(form.QuickRep1->preview());
    QCOMPARE(shown, 3);
    QVERIFY(printcheck::waitForJobs(before + 1));
    QCOMPARE(printcheck::pageCount(printcheck::jobFile()), 3);
    const QString text = printcheck::pdfText(printcheck::jobFile());
    QVERIFY(text.contains(printcheck::lineOf(f.line(45))));
}

// A queue that is there but no default printer (the one the desk's
// settings name is gone): a print without a dialog has nowhere to go and
// says so, as with no printer at all; once there is a default, it prints.
void TestReportPrint::noDefaultAmongPrinters()
{
    QStringList told;
    recordFailuresIn(told);
    CasesFixture f(3);
    TForm13 form(f.dm());
    form.show();
    const int before = printcheck::completedJobs();
    qputenv("PRINTER", "toxbase-нет-такого");
    QVERIFY(QPrinterInfo::defaultPrinter().isNull());
    QVERIFY(QPrinterInfo::availablePrinterNames().contains(printcheck::printer()));

    QTest::mouseClick(form.Button2, Qt::LeftButton);
    QCOMPARE(told, QStringList{NoPrinterMessage});
    connect(
        form.QuickRep1, &Report::previewShown, this,
        [&](ReportPreview *w) {
            QTimer::singleShot(0, w, [w] {
                w->action("Print")->trigger();
                w->close();
            });
        },
        Qt::SingleShotConnection);
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    QCOMPARE(told, QStringList(2, NoPrinterMessage));
    QTest::qWait(500);
    QCOMPARE(printcheck::completedJobs(), before);

    qunsetenv("PRINTER");
    QCOMPARE(QPrinterInfo::defaultPrinter().printerName(), printcheck::printer());
    QFile::remove(printcheck::jobFile());
    QTest::mouseClick(form.Button2, Qt::LeftButton);
    QCOMPARE(told.size(), 2);
    QVERIFY(printcheck::waitForJobs(before + 1));
    QVERIFY(printcheck::pdfText(printcheck::jobFile()).contains(printcheck::lineOf(f.line(2))));
    Guard::install({});
}

QTEST_MAIN(TestReportPrint)
#include "test_report_print.moc"
