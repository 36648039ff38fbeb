// Print with no printer installed: nothing happens. The program talks to a
// CUPS server socket where none listens, so it sees no printer at all.
#include "casesfixture.h"
#include "report.h"
#include "tform13.h"

#include <QAction>
#include <QApplication>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace report;

class TestReportNoPrinter : public QObject
{
    Q_OBJECT

  private slots:
    void noPrinterIsSeen();
    void printDoesNothing();
    void previewPrintDoesNothing();
};

void TestReportNoPrinter::noPrinterIsSeen()
{
    QVERIFY(QPrinterInfo::availablePrinters().isEmpty());
    QVERIFY(QPrinterInfo::defaultPrinter().isNull());
}

void TestReportNoPrinter::printDoesNothing()
{
    CasesFixture f(30);
    TForm13 form(f.dm());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QWidgetList before = QApplication::topLevelWidgets();
    int generated = 0;
    connect(form.QuickRep1, &Report::generationStarted, this, [&] { ++generated; });
    f.dm()->ADOQuery1->first();

    QTest::mouseClick(form.Button2, Qt::LeftButton);
    QVERIFY(!form.QuickRep1->print());
    // No progress window, no dialog, and the query was not even walked.
    QCOMPARE(generated, 0);
    QCOMPARE(QApplication::topLevelWidgets(), before);
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(f.dm()->ADOQuery1->currentIndex(), 0);
}

void TestReportNoPrinter::previewPrintDoesNothing()
{
    CasesFixture f(3);
    TForm13 form(f.dm());
    bool printed = true;
    connect(
        form.QuickRep1, &Report::previewShown, this,
        [&](ReportPreview *w) {
            QTimer::singleShot(0, w, [&, w] {
                printed = w->printPages();
                w->action("Print")->trigger();
                w->close();
            });
        },
        Qt::SingleShotConnection);
    QVERIFY(form.QuickRep1->preview());
    QVERIFY(!printed);
}

int main(int argc, char **argv)
{
    // Before anything asks CUPS: a server address where nothing answers.
    QTemporaryDir nowhere;
    qputenv("CUPS_SERVER", nowhere.filePath("no-cups.sock").toLocal8Bit());
    QApplication app(argc, argv);
    TestReportNoPrinter test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_report_noprinter.moc"
