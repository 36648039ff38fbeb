// Printing a chart with no printer installed: every chart's print says so in
// the words every print command uses, nothing is printed, and the cursor is
// the arrow again. The program talks to a CUPS server socket where none
// listens, so it sees no printer at all.
#include "casesfixture.h"
#include "epidemiccurvewindow.h"
#include "errors.h"
#include "failurelog.h"
#include "guard.h"
#include "reportprinter.h"
#include "tform25.h"
#include "tform27.h"

#include <QApplication>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

class TestChartNoPrinter : public QObject
{
    Q_OBJECT

  private slots:
    void failsAndRestoresTheArrow_data()
    {
        QTest::addColumn<QString>("chart");
        QTest::newRow("график отравлений") << "Form25";
        QTest::newRow("график посещений") << "Form27";
        QTest::newRow("эпидемическая кривая") << "curve";
    }
    void failsAndRestoresTheArrow()
    {
        QFETCH(QString, chart);
        QVERIFY(QPrinterInfo::defaultPrinter().isNull());
        QStringList told;
        recordFailuresIn(told);
        CasesFixture f(3);
        TForm25 form25(f.dm());
        TForm27 form27(f.dm());
        EpidemicCurveWindow curve(f.dm()->ADOConnection1);
        QWidget *window = chart == "Form25"   ? static_cast<QWidget *>(&form25)
                          : chart == "Form27" ? static_cast<QWidget *>(&form27)
                                              : &curve;
        QPushButton *print = chart == "Form25"   ? form25.Button1
                             : chart == "Form27" ? form27.Button1
                                                 : curve.PrintButton;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Whatever cursor showed before, the arrow afterwards; and again.
        QGuiApplication::setOverrideCursor(QCursor(Qt::IBeamCursor));
        QTest::mouseClick(print, Qt::LeftButton);
        QCOMPARE(told, QStringList{report::NoPrinterMessage});
        QVERIFY(!QGuiApplication::overrideCursor());
        QTest::mouseClick(print, Qt::LeftButton);
        QCOMPARE(told, QStringList(2, report::NoPrinterMessage));
        QVERIFY(!QGuiApplication::overrideCursor());
        QVERIFY(!QApplication::activeModalWidget());
        Guard::install({});
    }
};

int main(int argc, char **argv)
{
    // Before anything asks CUPS: a server address where nothing answers.
    QTemporaryDir nowhere;
    qputenv("CUPS_SERVER", nowhere.filePath("no-cups.sock").toLocal8Bit());
    QApplication app(argc, argv);
    TestChartNoPrinter test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_chart_noprinter.moc"
