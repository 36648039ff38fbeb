// The charts printed through a real CUPS queue (scripts/cups-test-queue
// starts one for scripts/test): what reaches the printer is read back from the
// PDF the queue kept. Skipped when no test queue is running.
#include "casesfixture.h"
#include "chartprinter.h"
#include "epidemiccurvewindow.h"
#include "errors.h"
#include "failurelog.h"
#include "guard.h"
#include "pointchart.h"
#include "printcheck.h"
#include "reportprinter.h"
#include "tform25.h"
#include "tform27.h"

#include <QCategoryAxis>
#include <QChartView>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScatterSeries>
#include <QtTest>

namespace
{

// A chart whose drawing fails halfway down the page, after it has drawn.
class FailingChart : public PointChart
{
  public:
    FailingChart() : PointChart(QStringLiteral("Сбой"), QStringLiteral("Series1")) {}
    void drawInto(QPainter *painter, const QRect &target) override
    {
        PointChart::drawInto(painter, target);
        throw TbError(QStringLiteral("Сбой при выводе графика"));
    }
};

} // namespace

class TestChartPrint : public QObject
{
    Q_OBJECT

    QStringList m_told;

    // Clicks the print button and returns the text of the page that arrived.
    QString printAndRead(QPushButton *button, int *pages)
    {
        QFile::remove(printcheck::jobFile());
        const int before = printcheck::completedJobs();
        QTest::mouseClick(button, Qt::LeftButton);
        if (!printcheck::waitForJobs(before + 1))
            return QStringLiteral("<nothing printed>");
        *pages = printcheck::pageCount(printcheck::jobFile());
        return printcheck::pdfText(printcheck::jobFile());
    }

  private slots:
    void initTestCase()
    {
        if (printcheck::printer().isEmpty())
            QSKIP("TOXBASE_TEST_PRINTER is not set: no test print queue (scripts/cups-test-queue)");
        QCOMPARE(QPrinterInfo::defaultPrinter().printerName(), printcheck::printer());
        recordFailuresIn(m_told);
    }
    void cleanupTestCase() { Guard::install({}); }

    void printsNoteChartAndSuffix_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("cases");
        QTest::addColumn<QString>("note");
        QTest::newRow("poisonings") << "Form25" << 12 << "Проверка печати графика";
        QTest::newRow("poisonings without points") << "Form25" << 0 << "Пустой график";
        QTest::newRow("visits, note as it starts") << "Form27" << 0 << "";
        QTest::newRow("empty note") << "Form25" << 3 << "";
    }
    void printsNoteChartAndSuffix()
    {
        QFETCH(QString, window);
        QFETCH(int, cases);
        QFETCH(QString, note);
        m_told.clear();
        CasesFixture f(cases);
        std::unique_ptr<QWidget> form;
        QLineEdit *edit = nullptr;
        QPushButton *button = nullptr;
        PointChart *chart = nullptr;
        if (window == "Form25") {
            auto *w = new TForm25(f.dm());
            form.reset(w);
            edit = w->Edit1, button = w->Button1, chart = w->DBChart1;
        } else {
            auto *w = new TForm27(f.dm());
            form.reset(w);
            edit = w->Edit1, button = w->Button1, chart = w->DBChart1;
            QCOMPARE(edit->text(), QString("Edit1"));
        }
        // The first case lies on the start of the poisoning chart's first period.
        QCOMPARE(chart->points().size(), window == "Form25" && cases > 0 ? cases - 1 : 0);
        edit->setText(note);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));

        int pages = 0;
        const QString text = printAndRead(button, &pages);
        QVERIFY2(m_told.isEmpty(), qPrintable(m_told.join(u'\n')));
        QCOMPARE(pages, 1);
        QVERIFY(!QGuiApplication::overrideCursor());

        // The note, then the note with the suffix, then the chart below them.
        const QString second = note + ChartPrintSuffix;
        const QRegularExpressionMatch secondLine = printcheck::lineOf({second.trimmed()}).match(text);
        QVERIFY2(secondLine.hasMatch(), qPrintable(text));
        if (!note.isEmpty()) {
            const QRegularExpressionMatch firstLine = printcheck::lineOf({note}).match(text);
            QVERIFY2(firstLine.hasMatch(), qPrintable(text));
            QVERIFY(firstLine.capturedStart() < secondLine.capturedStart());
        }
        const int title = text.indexOf(chart->chart1()->title());
        QVERIFY2(title > secondLine.capturedEnd(), qPrintable(text));
        // The note in Arial's metric twin, the second line in its italic face.
        const QString fonts = printcheck::run("pdffonts", {printcheck::jobFile()});
        QVERIFY2(fonts.contains("LiberationSans-Italic"), qPrintable(fonts));
        if (!note.isEmpty())
            QVERIFY2(fonts.contains(QRegularExpression("LiberationSans(-Regular)?\\s")), qPrintable(fonts));
    }

    // A failure while the page is drawn aborts the job: nothing reaches the
    // queue, the same error is passed on, the cursor is the arrow, and the
    // next print goes through.
    void failureMidPageAbortsTheJob()
    {
        const int before = printcheck::completedJobs();
        FailingChart bad;
        QString error;
        try {
            PrintChart(QStringLiteral("Не должно быть напечатано"), &bad);
        } catch (const TbError &e) {
            error = e.message();
        }
        QCOMPARE(error, QString("Сбой при выводе графика"));
        QVERIFY(!QGuiApplication::overrideCursor());
        QTest::qWait(1500);
        QCOMPARE(printcheck::run("lpstat", {"-o", printcheck::printer()}).trimmed(), QString());
        QCOMPARE(printcheck::completedJobs(), before);

        CasesFixture f(2);
        TForm25 form(f.dm());
        form.Edit1->setText("После сбоя");
        form.show();
        int pages = 0;
        m_told.clear();
        const QString text = printAndRead(form.Button1, &pages);
        QVERIFY2(m_told.isEmpty(), qPrintable(m_told.join(u'\n')));
        QCOMPARE(pages, 1);
        QVERIFY2(text.contains("После сбоя"), qPrintable(text));
        QVERIFY(!text.contains("Не должно быть напечатано"));
    }

    // The epidemic curve prints as the point charts do: the note, the note
    // with the suffix, then the chart with its title and its week labels
    // whole, on one page.
    void printsTheEpidemicCurve()
    {
        CasesFixture f(12); // every third day from 1 January 2003
        EpidemicCurveWindow w(f.dm()->ADOConnection1);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.StartEdit->text(), QString("1/1/2003"));
        m_told.clear();
        QTest::mouseClick(w.BuildButton, Qt::LeftButton);
        QVERIFY2(m_told.isEmpty(), qPrintable(m_told.join(u'\n')));
        QCOMPARE(w.table().total(), 12);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        w.NoteEdit->setText("Кривая за год");

        int pages = 0;
        const QString text = printAndRead(w.PrintButton, &pages);
        QVERIFY2(m_told.isEmpty(), qPrintable(m_told.join(u'\n')));
        QCOMPARE(pages, 1);
        QVERIFY(!QGuiApplication::overrideCursor());
        const QRegularExpressionMatch firstLine = printcheck::lineOf({"Кривая за год"}).match(text);
        const QRegularExpressionMatch secondLine =
            printcheck::lineOf({QString("Кривая за год" + ChartPrintSuffix).trimmed()}).match(text);
        QVERIFY2(firstLine.hasMatch() && secondLine.hasMatch(), qPrintable(text));
        QVERIFY(firstLine.capturedStart() < secondLine.capturedStart());
        const int title = text.indexOf("Число случаев по неделям");
        QVERIFY2(title > secondLine.capturedEnd(), qPrintable(text));
        auto *weeks = qobject_cast<QCategoryAxis *>(w.Chart->chart()->axes(Qt::Horizontal).value(0));
        QVERIFY(weeks);
        const QStringList labels = weeks->categoriesLabels();
        QVERIFY2(labels.size() >= 5, qPrintable(labels.join(u' ')));
        for (const QString &label : labels)
            QVERIFY2(text.indexOf(label, title) > title, qPrintable(label + "\n" + text));
    }

    // Each print sets its fonts afresh: a second print is the same as the first.
    void printsTheSameTwice()
    {
        CasesFixture f(5);
        TForm25 form(f.dm());
        form.Edit1->setText("Повтор");
        form.show();
        int pages = 0;
        const QString first = printAndRead(form.Button1, &pages);
        const QString firstFonts = printcheck::run("pdffonts", {printcheck::jobFile()});
        const QString second = printAndRead(form.Button1, &pages);
        QCOMPARE(second, first);
        QCOMPARE(printcheck::run("pdffonts", {printcheck::jobFile()}), firstFonts);
    }

    // A queue that is there but no default printer: every chart's print
    // says so in the words of every print command, and prints nothing;
    // once there is a default, it prints.
    void noDefaultAmongPrinters()
    {
        m_told.clear();
        CasesFixture f(3);
        TForm25 form25(f.dm());
        TForm27 form27(f.dm());
        EpidemicCurveWindow curve(f.dm()->ADOConnection1);
        const int before = printcheck::completedJobs();
        qputenv("PRINTER", "toxbase-нет-такого");
        QVERIFY(QPrinterInfo::defaultPrinter().isNull());
        QVERIFY(QPrinterInfo::availablePrinterNames().contains(printcheck::printer()));
        for (QPushButton *print : {form25.Button1, form27.Button1, curve.PrintButton})
            QTest::mouseClick(print, Qt::LeftButton);
        QCOMPARE(m_told, QStringList(3, report::NoPrinterMessage));
        QVERIFY(!QGuiApplication::overrideCursor());
        QTest::qWait(500);
        QCOMPARE(printcheck::completedJobs(), before);

        qunsetenv("PRINTER");
        int pages = 0;
        const QString text = printAndRead(curve.PrintButton, &pages);
        QCOMPARE(m_told.size(), 3);
        QCOMPARE(pages, 1);
        QVERIFY2(text.contains(ChartPrintSuffix.trimmed()), qPrintable(text));
    }
};

QTEST_MAIN(TestChartPrint)
#include "test_chart_print.moc"
