// Every window opens wholly on the screen at a size that shows its controls:
// the real windows from start-up, opened the user's way, on a screen of the
// size CTest gives (TOXBASE_TEST_SCREEN; the offscreen platform is given a
// screen of that size through its configuration file).
#include "datasource.h"
#include "dataset.h"
#include "dbgrid.h"
#include "previewwatch.h"
#include "queryrunner.h"
#include "sqlmonitor.h"
#include "startup.h"
#include "testdb.h"
#include "tform1.h"
#include "tform13.h"
#include "tform14.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAbstractScrollArea>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QToolBar>
#include <QtTest>
#include <memory>

namespace
{

QString describe(const QWidget *w)
{
    return QStringLiteral("%1 %2 (%3,%4 %5x%6)")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
        .arg(w->x())
        .arg(w->y())
        .arg(w->width())
        .arg(w->height());
}

// Whether the widget is part of what a scroll area scrolls, or of its own
// frame: those are the area's business, and the area itself is checked.
bool insideScrollArea(const QWidget *w, const QWidget *window)
{
    for (const QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea *>(p))
            return true;
    return false;
}

// The least size a layout gives the widget: the minimum set on it, else its
// minimum size hint, or its size hint where its size policy lets it not shrink.
QSize leastSize(const QWidget *w)
{
    const QSizePolicy policy = w->sizePolicy();
    const QSize hint = w->sizeHint();
    const QSize minHint = w->minimumSizeHint();
    const auto least = [](QSizePolicy::Policy p, int hint, int minHint, int set) {
        if (set > 0)
            return set;
        if (p == QSizePolicy::Ignored)
            return 0;
        return qMax(0, (p & QSizePolicy::ShrinkFlag) ? minHint : qMax(hint, minHint));
    };
    return QSize(least(policy.horizontalPolicy(), hint.width(), minHint.width(), w->minimumWidth()),
                 least(policy.verticalPolicy(), hint.height(), minHint.height(), w->minimumHeight()));
}

// The first visible control of the window that does not show all of itself:
// smaller than its minimum size, a caption narrower than its text, or
// reaching out of its parent. Empty when there is none.
QString clippedControl(const QWidget *window)
{
    for (const QWidget *w : window->findChildren<QWidget *>()) {
        if (w->isWindow() || !w->isVisibleTo(window) || insideScrollArea(w, window))
            continue;
        // A spin box lays out its own editor inside its frame, tighter than
        // the editor would ask for alone; the spin box itself is checked.
        if (qobject_cast<const QAbstractSpinBox *>(w->parentWidget()))
            continue;
        const QSize min = leastSize(w);
        if (w->width() < min.width() || w->height() < min.height())
            return describe(w) +
                   QStringLiteral(" is smaller than its least size %1x%2").arg(min.width()).arg(min.height());
        const auto *label = qobject_cast<const QLabel *>(w);
        if (((label && !label->wordWrap()) || qobject_cast<const QAbstractButton *>(w)) &&
            w->width() < w->sizeHint().width())
            return describe(w) + QStringLiteral(" is narrower than its text");
        if (!w->parentWidget()->rect().contains(w->geometry()))
            return describe(w) + QStringLiteral(" reaches out of ") + describe(w->parentWidget());
    }
    return {};
}

QString describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Rows of a grid shown whole.
int rowsShown(const DBGrid *grid)
{
    return grid->viewport()->height() / grid->verticalHeader()->defaultSectionSize();
}

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

} // namespace

class TestWindows : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDb> m_db;
    std::unique_ptr<Startup> m_startup;
    QRect m_area;

    TForm1 *form1() { return m_startup->windows().Form1; }
    QWidget *window(const char *name) { return m_startup->windows().window(QLatin1String(name)); }
    // The bottom of the main menu bar, on the screen.
    int menuBottom()
    {
        const QMenuBar *bar = form1()->menuBar();
        return bar->mapToGlobal(QPoint(0, bar->height())).y();
    }

    // Each window is on the screen, whole, and shows every control of it.
    void checkOnScreen(QWidget *w)
    {
        QVERIFY2(m_area.contains(w->frameGeometry()),
                 qPrintable(describe(w->frameGeometry()) + QStringLiteral(" leaves the screen's ") +
                            describe(m_area)));
        const QSize least = w->minimumSizeHint();
        QVERIFY2(w->width() >= least.width() && w->height() >= least.height(),
                 qPrintable(QStringLiteral("%1x%2 is smaller than the controls need, %3x%4")
                                .arg(w->width())
                                .arg(w->height())
                                .arg(least.width())
                                .arg(least.height())));
        const QString clipped = clippedControl(w);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped));
    }

  private slots:
    void initTestCase()
    {
        const QByteArray asked = qgetenv("TOXBASE_TEST_SCREEN");
        if (asked.isEmpty())
            QSKIP("TOXBASE_TEST_SCREEN names no screen size; CTest runs this program once per size");
        const QList<QByteArray> wh = asked.split('x');
        QCOMPARE(wh.size(), 2);
        m_area = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(m_area.size(), QSize(wh[0].toInt(), wh[1].toInt()));

        m_db = std::make_unique<TestDb>(TestDb::Fill::Demo);
        m_startup = std::make_unique<Startup>([](QString &user, QString &) {
            user = QStringLiteral("desk");
            return true;
        });
        QVERIFY(m_startup->create());
        form1()->show();
        QVERIFY(QTest::qWaitForWindowExposed(form1()));
        settle();
    }

    void cleanupTestCase()
    {
        m_startup.reset();
        m_db.reset();
    }

    void opensOnScreen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shownBy"); // a menu item of Form1, or Window.Button
        QTest::addColumn<bool>("centred");
        QTest::newRow("main window") << "Form1"
                                     << "" << true;
        QTest::newRow("search by date") << "Form5"
                                        << "N3" << false;
        QTest::newRow("period report") << "Form13"
                                       << "N4" << true;
        QTest::newRow("extended query") << "Form3"
                                        << "N5" << false;
        QTest::newRow("search by diagnosis") << "Form4"
                                             << "N2" << false;
        QTest::newRow("search by name") << "Form6"
                                        << "N6" << false;
        QTest::newRow("search by unit") << "Form7"
                                        << "N7" << false;
        QTest::newRow("period dates") << "Form14"
                                      << "Form13.Button3" << true;
        QTest::newRow("warehouse") << "Form15"
                                   << "N11" << true;
        QTest::newRow("item count") << "Form24"
                                    << "Form15.Button1" << true;
        QTest::newRow("new item") << "Form17"
                                  << "Form15.Button3" << true;
        QTest::newRow("new movement") << "Form19"
                                      << "Form15.Button4" << true;
        QTest::newRow("air research") << "Form10"
                                      << "N10" << true;
        QTest::newRow("air samples") << "Form11"
                                     << "Form10.Button1" << true;
        QTest::newRow("acts") << "Form9"
                              << "N9" << true;
        QTest::newRow("document types") << "Form29"
                                        << "Form9.Button2" << true;
        QTest::newRow("poisoning chart dates") << "Form26"
                                               << "N14" << true;
        QTest::newRow("poisoning chart") << "Form25"
                                         << "Form26.Button1" << true;
        QTest::newRow("visits chart dates") << "Form28"
                                            << "Form9.Button1" << true;
        QTest::newRow("visits chart") << "Form27"
                                      << "Form28.Button1" << true;
        QTest::newRow("calendar") << "Form22"
                                  << "N12" << false;
        QTest::newRow("about the program") << "Form23"
                                           << "N13" << true;
        QTest::newRow("about the author") << "Form8"
                                          << "N8" << true;
        QTest::newRow("statement history") << "StatementHistoryWindow"
                                           << "NServiceHistory" << true;
        QTest::newRow("stock card") << "StockCardWindow"
                                    << "NServiceStockCard" << true;
        QTest::newRow("stock check") << "StockCheckWindow"
                                     << "NServiceStockCheck" << true;
        QTest::newRow("epidemic curve") << "EpidemicCurveWindow"
                                        << "NServiceEpidemicCurve" << true;
        QTest::newRow("case import") << "CaseImportWindow"
                                     << "NServiceCaseImport" << true;
        QTest::newRow("user guide") << "HelpWindow"
                                    << "NHelpGuide" << false;
    }

    void opensOnScreen()
    {
        QFETCH(QString, name);
        QFETCH(QString, shownBy);
        QFETCH(bool, centred);
        QWidget *w = name == "Form1" ? form1() : window(qPrintable(name));
        QVERIFY(w);
        // A button of another window: clicked as the user would, also when
        // that window hid itself after its own run.
        if (const QStringList by = shownBy.split(u'.'); by.size() == 2)
            window(qPrintable(by[0]))->findChild<QPushButton *>(by[1])->click();
        else if (!shownBy.isEmpty())
            form1()->findChild<QAction *>(shownBy)->trigger();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        settle();

        checkOnScreen(w);
        const QRect frame = w->frameGeometry();
        if (centred) {
            const QPoint off = frame.center() - m_area.center();
            QVERIFY2(qAbs(off.x()) <= 1 && qAbs(off.y()) <= 1,
                     qPrintable(describe(frame) + QStringLiteral(" is not centred on ") + describe(m_area)));
        } else {
            // The main menu stays free for the next window.
            QVERIFY2(frame.top() >= menuBottom(),
                     qPrintable(describe(frame) + QStringLiteral(" covers the menu")));
        }
    }

    // «История записи» of a grid: each row's window comes a step down from
    // the last one, under the menu, never in the screen's corner.
    void rowHistoryOpensUnderTheMenu()
    {
        QList<QWidget *> shown;
        for (int row : {0, 1}) {
            form1()->DBGrid1->dataSource()->dataset()->moveTo(row);
            form1()->DBGrid1->showRowHistory();
            QWidget *w = nullptr;
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->objectName() == QLatin1String("RowHistoryWindow") && top->isVisible() &&
                    !shown.contains(top))
                    w = top;
            QVERIFY(w);
            QVERIFY(QTest::qWaitForWindowExposed(w));
            settle();
            checkOnScreen(w);
            QVERIFY2(w->frameGeometry().top() >= menuBottom(),
                     qPrintable(describe(w->frameGeometry()) + QStringLiteral(" covers the menu")));
            shown << w;
        }
        QVERIFY(shown[1]->frameGeometry().topLeft() != shown[0]->frameGeometry().topLeft());
        for (QWidget *w : shown)
            w->close();
    }

    void keepsItsPlaceWhenShownAgain()
    {
        QWidget *w = window("Form5");
        QVERIFY(w);
        form1()->N3->trigger();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        const QRect moved(w->geometry().topLeft() + QPoint(10, 10), w->size() - QSize(20, 20));
        w->setGeometry(moved);
        settle();
        const QRect before = w->geometry();
        w->close();
        form1()->N3->trigger();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        settle();
        QCOMPARE(w->geometry(), before);
    }

    void previewOpensOnScreen()
    {
        auto *form13 = static_cast<TForm13 *>(window("Form13"));
        QVERIFY(form13);
        form1()->N4->trigger();
        bool checked = false;
        whenPreviewOpens(form13->QuickRep1, [&](report::ReportPreview *w) {
            QVERIFY(QTest::qWaitForWindowExposed(w));
            settle();
            QVERIFY(w->isMaximized());
            checkOnScreen(w);
            // Every command on its bar, none behind the bar's overflow button.
            const QToolBar *bar = w->findChild<QToolBar *>(QStringLiteral("PreviewToolBar"));
            QVERIFY(bar);
            for (QAction *a : bar->actions())
                if (!a->isSeparator())
                    QVERIFY2(bar->widgetForAction(a) && bar->widgetForAction(a)->isVisible(),
                             qPrintable(a->text()));
            // Back from maximised it is on the screen too.
            QVERIFY2(m_area.contains(w->normalGeometry()), qPrintable(describe(w->normalGeometry())));
            checked = true;
        });
        QTest::mouseClick(form13->Button1, Qt::LeftButton);
        QVERIFY(checked);
    }

    void periodMonitorShowsItsStatement_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::newRow("the window's own dates") << "1/12/1977"
                                                << "1/12/2004";
        QTest::newRow("dates at their longest") << "12/28/1990"
                                                << "11/30/2004";
    }

    void periodMonitorShowsItsStatement()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        auto *form14 = static_cast<TForm14 *>(window("Form14"));
        QVERIFY(form14);
        QTest::mouseClick(static_cast<TForm13 *>(window("Form13"))->Button3, Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowExposed(form14));
        form14->Edit1->setText(start);
        form14->Edit2->setText(end);
        QTest::mouseClick(form14->Button1, Qt::LeftButton);
        settle();
        QCOMPARE(form14->Memo1->toPlainText(), QueryRunner::PoisoningDateRangeStatement(start, end));
        // The whole statement in view: nothing to scroll to.
        QCOMPARE(form14->Memo1->horizontalScrollBar()->maximum(), 0);
        checkOnScreen(form14);
    }

    void diagnosisListUsesItsRoom()
    {
        TForm1 *f = form1();
        DBGrid *grid = f->DBGrid2;
        QVERIFY(grid->model()->rowCount() > TForm1::DiagnosisRows);
        QVERIFY2(rowsShown(grid) >= TForm1::DiagnosisRows, qPrintable(QString::number(rowsShown(grid))));
        // The names take the list's whole width, and none needs scrolling to.
        const QHeaderView *head = grid->horizontalHeader();
        const int last = head->logicalIndex(head->count() - 1);
        QCOMPARE(head->sectionViewportPosition(last) + head->sectionSize(last), grid->viewport()->width());
        QCOMPARE(grid->horizontalScrollBar()->maximum(), 0);
    }

    void pictureGivesWayFirst()
    {
        TForm1 *f = form1();
        const QRect first = f->geometry();
        const int rowHeight = f->DBGrid1->verticalHeader()->defaultSectionSize();
        const int pictureRoom =
            f->PictureRow->sizeHint().height() + f->PictureRow->parentWidget()->layout()->spacing();
        // From the height the window opened at down to the least it takes.
        for (int h = first.height(); h >= f->minimumSizeHint().height(); h -= 10) {
            f->resize(first.width(), h);
            settle();
            const QString at = QStringLiteral("at %1 px").arg(f->height());
            QVERIFY2(rowsShown(f->DBGrid2) >= TForm1::DiagnosisRows, qPrintable(at));
            QVERIFY2(rowsShown(f->DBGrid1) >= TForm1::RegisterRows, qPrintable(at));
            if (f->Image1->isVisible()) {
                // Shown whole, and never at the register's expense.
                QVERIFY2(f->PictureRow->height() >= f->Image1->height(), qPrintable(at));
                QVERIFY2(rowsShown(f->DBGrid1) >= TForm1::PictureRegisterRows, qPrintable(at));
            } else {
                // Hidden only where showing it would take the register's rows.
                const int rowsWithPicture = (f->DBGrid1->viewport()->height() - pictureRoom) / rowHeight;
                QVERIFY2(rowsWithPicture < TForm1::PictureRegisterRows, qPrintable(at));
            }
            if (h == first.height() && m_area.height() >= 900)
                QVERIFY2(f->Image1->isVisible(), "a desk screen of 900 pixels has room for the picture");
        }
        f->setGeometry(first);
        settle();
    }
};

QTEST_MAIN(TestWindows)
#include "test_windows.moc"
