// Every print of a report with no printer to print on: it says so, in the
// words every print command uses, and prints, generates and opens nothing.
// The program talks to a CUPS server socket where none listens, so it sees
// no printer at all.
#include "actsfixture.h"
#include "casesfixture.h"
#include "failurelog.h"
#include "report.h"
#include "reportprinter.h"
#include "tform13.h"
#include "tform31.h"
#include "tform9.h"
#include "warehousefixture.h"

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

    // Runs `open`, which previews `rep`; presses «Печать» in the preview and
    // closes it. Whether the preview came up with pages.
    bool printFromPreview(Report *rep, const std::function<void()> &open)
    {
        bool shown = false;
        connect(
            rep, &Report::previewShown, this,
            [&](ReportPreview *w) {
                QTimer::singleShot(0, w, [&, w] {
                    shown = w->pages().count() > 0;
                    w->action("Print")->trigger();
                    w->close();
                });
            },
            Qt::SingleShotConnection);
        open();
        return shown;
    }

  private slots:
    void noPrinterIsSeen();
    void printSaysThereIsNoPrinter();
    void everyPreviewPrintSaysSo_data();
    void everyPreviewPrintSaysSo();
};

void TestReportNoPrinter::noPrinterIsSeen()
{
    QVERIFY(QPrinterInfo::availablePrinters().isEmpty());
    QVERIFY(QPrinterInfo::defaultPrinter().isNull());
    // The words, once; the tests of the other print commands compare with them.
    QCOMPARE(NoPrinterMessage, QStringLiteral("Нет принтера по умолчанию"));
    QVERIFY_THROWS_EXCEPTION(TbError, defaultPrinter());
}

// «Печать» of the period report: told, and nothing else happens: no
// progress window, no dialog, and the query is not even walked.
void TestReportNoPrinter::printSaysThereIsNoPrinter()
{
    QStringList told;
    recordFailuresIn(told);
    CasesFixture f(30);
    TForm13 form(f.dm());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QWidgetList before = QApplication::topLevelWidgets();
    int generated = 0;
    connect(form.QuickRep1, &Report::generationStarted, this, [&] { ++generated; });
    f.dm()->ADOQuery1->first();

    QTest::mouseClick(form.Button2, Qt::LeftButton);
    QCOMPARE(told, QStringList{NoPrinterMessage});
    QCOMPARE(generated, 0);
    QCOMPARE(QApplication::topLevelWidgets(), before);
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(f.dm()->ADOQuery1->currentIndex(), 0);
    // Called straight, as well.
    QVERIFY_THROWS_EXCEPTION(TbError, form.QuickRep1->print());
    QCOMPARE(generated, 0);
    Guard::install({});
}

// «Печать» in the preview of each report.
void TestReportNoPrinter::everyPreviewPrintSaysSo_data()
{
    QTest::addColumn<QString>("report");
    QTest::newRow("отчёт за период") << "period";
    QTest::newRow("отчёт по актам") << "acts";
    QTest::newRow("отчёт по складу") << "stock";
}

void TestReportNoPrinter::everyPreviewPrintSaysSo()
{
    QFETCH(QString, report);
    QStringList told;
    bool shown = false;
    if (report == "period") {
        recordFailuresIn(told);
        CasesFixture f(3);
        TForm13 form(f.dm());
        shown = printFromPreview(form.QuickRep1, [&] { QTest::mouseClick(form.Button1, Qt::LeftButton); });
    } else if (report == "acts") {
        recordFailuresIn(told);
        ActsFixture f;
        TForm9 form9(f.dm());
        TForm31 form31(f.dm());
        form9.setReportWindow(&form31);
        shown = printFromPreview(form31.QuickRep1, [&] { QTest::mouseClick(form9.Button3, Qt::LeftButton); });
    } else {
        WarehouseFixture f({{QStringLiteral("Бинт"), 3.0}});
        f.form15->show();
        shown = printFromPreview(f.form16->QuickRep1, [&] { f.form15->Button2->click(); });
        told = f.errors();
    }
    Guard::install({});
    QVERIFY(shown);
    QCOMPARE(told, QStringList{NoPrinterMessage});
    QVERIFY(!QApplication::activeModalWidget());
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
