// The user guide: F1 in every window of the real start-up opens it at the
// section about that window, «Справка» opens it too, and every picture and
// link of the guide is found through the help window's own browser.
#include "errordisplay.h"
#include "helpwindow.h"
#include "previewwatch.h"
#include "queryrunner.h"
#include "reportprinter.h"
#include "startup.h"
#include "testdb.h"
#include "tform1.h"
#include "tform13.h"
#include "windowaccess.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QtTest>
#include <memory>

namespace
{
// Expected both as the help window's title and as the title of the loaded page.
const QString GuideTitle = QStringLiteral("Руководство пользователя toxbase");

// Every fragment of the document, in order.
template <typename F> void eachFragment(const QTextDocument *doc, F &&f)
{
    // Going from block to block also passes through table cells and list items, so a picture or a
    // link placed there is not missed.
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().isValid())
                f(it.fragment());
}

QSet<QString> anchorNames(const QTextDocument *doc)
{
    // A fragment can carry several anchor names, and one name can recur on neighbouring fragments;
    // the set keeps it once.
    QSet<QString> out;
    eachFragment(doc, [&](const QTextFragment &f) {
        for (const QString &n : f.charFormat().anchorNames())
            out.insert(n);
    });
    return out;
}

QImage imageOf(const QVariant &v)
{
    // A document hands out a picture in whatever form it was stored: a ready image, a pixmap or
    // the raw bytes of the file. For anything else the result is a null image, which
    // everyPictureLoads treats as a picture that failed to load.
    if (v.userType() == QMetaType::QImage)
        return v.value<QImage>();
    if (v.userType() == QMetaType::QPixmap)
        return v.value<QPixmap>().toImage();
    if (v.userType() == QMetaType::QByteArray)
        return QImage::fromData(v.toByteArray());
    return {};
}
// Each window F1 is pressed in, and the section of the guide it opens at
// (empty: the beginning).
struct WindowSection {
    // Names the data row in the test's output.
    const char *row;
    // The window's object name, by which the start-up's windows are looked up and
    // everyWindowIsInTheTable compares.
    const char *window;
    // The fragment of the guide's address, without the leading #.
    const char *section;
};
// Feeds the F1 test with its rows and serves everyWindowIsInTheTable as the list of known windows,
// so a window added to the start-up needs a row here. Windows that belong to one task may share a
// section, as the four searches do.
const WindowSection Sections[] = {
    {"main window", "Form1", ""},
    {"extended query", "Form3", "free-query"},
    {"search by diagnosis", "Form4", "search"},
    {"search by date", "Form5", "search"},
    {"search by name", "Form6", "search"},
    {"search by unit", "Form7", "search"},
    {"about the author", "Form8", "info"},
    {"acts", "Form9", "acts"},
    {"air research", "Form10", "air"},
    {"air samples", "Form11", "air"},
    {"period report", "Form13", "period-report"},
    {"period dates", "Form14", "period-report"},
    {"warehouse", "Form15", "warehouse"},
    {"new item", "Form17", "new-item"},
    {"new movement", "Form19", "movement"},
    {"movement stored", "Form20", "movement"},
    {"calendar", "Form22", "info"},
    {"about the program", "Form23", "info"},
    {"item count", "Form24", "warehouse"},
    {"poisoning chart", "Form25", "charts"},
    {"poisoning chart dates", "Form26", "charts"},
    {"visits chart", "Form27", "visits-chart"},
    {"visits chart dates", "Form28", "visits-chart"},
    {"document types", "Form29", "acts"},
    {"statement history", "StatementHistoryWindow", "history"},
    {"stock card", "StockCardWindow", "stock-card"},
    {"stock check", "StockCheckWindow", "stock-check"},
    {"epidemic curve", "EpidemicCurveWindow", "epidemic-curve"},
    {"case import", "CaseImportWindow", "case-import"},
    {"data check", "DataCheckWindow", "data-check"},
    {"journal of changes", "JournalWindow", "journal"},
};
} // namespace

// Runs all its tests on one start-up over the demo database, made in initTestCase. The windows are
// therefore shared, and cleanup closes them after each test so that the next one finds the guide
// hidden. Some tests open the guide with F1 or from the menu; others call showFor and examine the
// loaded document.
class TestHelp : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDb> m_db;
    // Works on m_db, so it is declared after it and released before it.
    std::unique_ptr<Startup> m_startup;

    TForm1 *form1() { return m_startup->windows().Form1; }
    // Null if there is no such window or it is of another class; initTestCase checks this once,
    // and the tests then use the result directly.
    HelpWindow *help()
    {
        return qobject_cast<HelpWindow *>(m_startup->windows().window(QStringLiteral("HelpWindow")));
    }

    // F1 as the user presses it, in the widget that has the focus.
    static void pressF1(QWidget *window)
    {
        // The focus may be nowhere, or still in another window such as the guide; the key then
        // goes to the window itself, so that F1 is not pressed in the wrong place.
        QWidget *target = QApplication::focusWidget();
        if (!target || target->window() != window)
            target = window;
        QTest::keyClick(target, Qt::Key_F1);
    }

  private slots:
    void initTestCase()
    {
        m_db = std::make_unique<TestDb>(TestDb::Fill::Demo);
        // Takes the place of the login dialog: it fills in the user and returns true, so the
        // start-up goes on without waiting for anyone.
        m_startup = std::make_unique<Startup>([](QString &user, QString &) {
            user = QStringLiteral("desk");
            return true;
        });
        QVERIFY(m_startup->create());
        form1()->show();
        QVERIFY(QTest::qWaitForWindowExposed(form1()));
        QVERIFY(help());
        // The guide exists from the start but must not open by itself.
        QVERIFY(!help()->isVisible());
    }

    void cleanupTestCase()
    {
        m_startup.reset();
        m_db.reset();
    }

    void cleanup()
    {
        // Closes the main window and the guide as well. The windows must survive being closed,
        // because later tests look up and show the same ones again.
        for (QWidget *w : m_startup->windows().windows())
            w->close();
    }

    void guideIsFoundFromTheBuild()
    {
        const QString file = HelpWindow::guideFile();
        QVERIFY2(QFileInfo(file).isFile(), qPrintable(file));
        QVERIFY2(file.endsWith(QLatin1String("docs/guide/index.html")), qPrintable(file));
    }

    // Installed, the guide lies in share/toxbase beside the program's bin/,
    // and is taken before the source tree's.
    void installedGuideIsFoundBesideTheProgram()
    {
        QTemporaryDir prefix;
        QVERIFY(prefix.isValid());
        QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("bin")));
        const QString bin = prefix.filePath(QStringLiteral("bin"));
        // With an empty prefix the search has to end elsewhere, which shows that the installed
        // path is returned below because the file is there.
        QVERIFY(HelpWindow::guideFile(bin) !=
                prefix.filePath(QStringLiteral("share/toxbase/guide/index.html")));
        QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("share/toxbase/guide")));
        const QString installed = prefix.filePath(QStringLiteral("share/toxbase/guide/index.html"));
        QFile f(installed);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<html><head><title>x</title></head><body></body></html>");
        f.close();
        // For prefix/bin the answer is prefix/share/toxbase/guide/index.html, already in its clean
        // form with no step back out of bin left in it.
        QCOMPARE(HelpWindow::guideFile(bin), QDir::cleanPath(installed));
    }

    // Without its files the window says where the guide should be.
    void missingGuideIsSaid()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString missing = dir.filePath(QStringLiteral("guide/index.html"));
        // A window of its own, apart from the start-up's, given a path in a fresh directory where
        // nothing was written.
        HelpWindow w(missing);
        w.showFor(nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QString text = w.Browser->toPlainText();
        QVERIFY2(text.startsWith(QStringLiteral("Руководство пользователя не найдено")), qPrintable(text));
        QVERIFY2(text.contains(missing), qPrintable(text));
        // The text is a message and not a loaded page, so the browser has no address.
        QVERIFY(w.Browser->source().isEmpty());
        w.close();
    }

    void f1OpensTheGuideAtTheWindowsSection_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("section");
        for (const WindowSection &w : Sections)
            QTest::newRow(w.row) << QString::fromLatin1(w.window) << QString::fromLatin1(w.section);
    }

    void f1OpensTheGuideAtTheWindowsSection()
    {
        QFETCH(QString, window);
        QFETCH(QString, section);
        // The main window is taken from form1(); the others are looked up by object name.
        QWidget *w = window == "Form1" ? form1() : m_startup->windows().window(window);
        QVERIFY(w);
        showModelessWindow(w);
        // The key is pressed only once the window is active, since Qt matches shortcuts against
        // the active window.
        QVERIFY(QTest::qWaitForWindowActive(w));
        HelpWindow *h = help();
        QVERIFY(!h->isVisible());

        pressF1(w);
        QTRY_VERIFY(h->isVisible());
        QCOMPARE(h->windowTitle(), GuideTitle);
        QCOMPARE(h->Browser->documentTitle(), GuideTitle);
        QCOMPARE(h->Browser->source().fragment(), section);
        // With the fragment removed, the address must be the guide's own file, so all windows lead
        // to one page and differ only in the section.
        QCOMPARE(QUrl(h->Browser->source()).adjusted(QUrl::RemoveFragment),
                 QUrl::fromLocalFile(HelpWindow::guideFile()));
        // The section is the guide's own and in view; the main window's is the beginning.
        QVERIFY(QTest::qWaitForWindowExposed(h));
        QScrollBar *scroll = h->Browser->verticalScrollBar();
        if (section.isEmpty()) {
            QCOMPARE(scroll->value(), 0);
        } else {
            // The address keeps its fragment even if the page has no such anchor, so the anchor is
            // looked for in the document and the view must have left the top.
            QVERIFY2(anchorNames(h->Browser->document()).contains(section), qPrintable(section));
            QTRY_VERIFY2(scroll->value() > 0, qPrintable(section));
        }
        // From another section, F1 brings it there again.
        const int there = scroll->value();
        h->Browser->setSource(h->Browser->source().resolved(QUrl(QStringLiteral("#server"))));
        // If both sections lay at the same position, the return below could not be told from
        // standing still.
        QVERIFY(scroll->value() != there);
        showModelessWindow(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        pressF1(w);
        QTRY_COMPARE(h->Browser->source().fragment(), section);
        QTRY_COMPARE(scroll->value(), there);
    }

    // Every window start-up makes has its row above, or is never shown.
    void everyWindowIsInTheTable()
    {
        // Two windows that the desk does not see as such, and the guide itself.
        const QSet<QString> neverShown = {QStringLiteral("Form16"), QStringLiteral("Form31"),
                                          QStringLiteral("HelpWindow")};
        QSet<QString> rows;
        for (const WindowSection &w : Sections)
            rows.insert(QString::fromLatin1(w.window));
        for (QWidget *w : m_startup->windows().windows())
            if (!neverShown.contains(w->objectName()))
                QVERIFY2(rows.contains(w->objectName()) && !HelpWindow::sectionFor(w->objectName()).isEmpty(),
                         qPrintable(w->objectName()));
    }

    // F1 in a report's preview, which runs in an event loop of its own.
    void f1InThePreviewOpensItsSection()
    {
        auto *form13 = qobject_cast<TForm13 *>(m_startup->windows().window(QStringLiteral("Form13")));
        QVERIFY(form13);
        showModelessWindow(form13);
        // A failed check inside the handler leaves only the handler, and a handler that is never
        // called checks nothing. The flag is set on its last line, so the test passes only if all
        // of it ran.
        bool checked = false;
        // Set up before the click, because the preview's own event loop holds up the click until
        // the preview is closed.
        whenPreviewOpens(form13->QuickRep1, [&](report::ReportPreview *p) {
            p->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(p));
            pressF1(p);
            QTRY_VERIFY(help()->isVisible());
            QCOMPARE(help()->Browser->source().fragment(), QStringLiteral("preview"));
            checked = true;
        });
        QTest::mouseClick(form13->Button1, Qt::LeftButton);
        QVERIFY(checked);
    }

    void helpMenuComesLastWithTheGuide()
    {
        const QList<QAction *> bar = form1()->menuBar()->actions();
        QVERIFY(!bar.isEmpty());
        QCOMPARE(bar.last(), form1()->N16->menuAction());
        QCOMPARE(bar.last()->text(), QStringLiteral("Справка"));
        // «Сервис» stands right before «Справка»: in a bar of five menus it would have index 3.
        QCOMPARE(bar.indexOf(form1()->N15->menuAction()), bar.size() - 2);
        QAction *item = form1()->NHelpGuide;
        QCOMPARE(form1()->N16->actions(), QList<QAction *>{item});
        QCOMPARE(item->text(), QStringLiteral("Руководство пользователя"));
        QCOMPARE(item->shortcut(), QKeySequence(Qt::Key_F1));
        item->trigger();
        QVERIFY(help()->isVisible());
        QCOMPARE(help()->Browser->documentTitle(), GuideTitle);
    }

    void helpWindowIsNamedForScreenReaders()
    {
        HelpWindow *h = help();
        QCOMPARE(h->objectName(), QStringLiteral("HelpWindow"));
        // The members are of different classes, and the list in the loop needs one common type,
        // hence the casts.
        for (QWidget *w : {static_cast<QWidget *>(h->Browser), static_cast<QWidget *>(h->BackButton),
                           static_cast<QWidget *>(h->ForwardButton), static_cast<QWidget *>(h->HomeButton),
                           static_cast<QWidget *>(h->FindEdit), static_cast<QWidget *>(h->FindButton)})
            QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
    }

    // Every <img> of the guide is a picture its browser loads, shown no
    // wider than the page.
    void everyPictureLoads()
    {
        HelpWindow *h = help();
        h->showFor(form1());
        QTextDocument *doc = h->Browser->document();
        QStringList names;
        eachFragment(doc, [&](const QTextFragment &f) {
            if (f.charFormat().isImageFormat())
                names << f.charFormat().toImageFormat().name();
        });
        // As many as the file holds: none lost to the reader.
        QFile file(HelpWindow::guideFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(file.readAll());
        // The tags are counted in the raw file and compared with the pictures in the document, so
        // one dropped while the page was read shows up as a difference.
        QCOMPARE(names.size(), html.count(QRegularExpression(QStringLiteral("<img\\b"))));
        // Keeps the test from passing on a guide without pictures, where the counts would agree at
        // zero.
        QVERIFY2(names.size() >= 25, qPrintable(QString::number(names.size())));
        for (const QString &name : std::as_const(names)) {
            // Picture names are relative to the page, so they are resolved against its address to
            // find the file.
            const QUrl url = h->Browser->source().resolved(QUrl(name));
            QVERIFY2(QFileInfo(url.toLocalFile()).isFile(), qPrintable(name));
            // Asked for by the name written in the page, as the document itself does when it draws
            // the picture.
            const QImage image = imageOf(doc->resource(QTextDocument::ImageResource, QUrl(name)));
            QVERIFY2(!image.isNull(), qPrintable(name));
            // Width on the page is pixels divided by the device pixel ratio: 1400 pixels at a
            // ratio of 2 take up 700. The half allows for rounding.
            QVERIFY2(image.width() / image.devicePixelRatio() <= GuideBrowser::PictureWidth + 0.5,
                     qPrintable(name));
            // Scaled down from its file, never cut.
            const QImage original(url.toLocalFile());
            QVERIFY(!original.isNull());
            // Scaling keeps height to width, cutting does not: 1280 by 800 gives 0.625, as does
            // 640 by 400, but 640 by 800 would give 1.25. The tolerance covers rounding to whole
            // pixels.
            const double ratio = double(original.height()) / original.width();
            QVERIFY2(qAbs(double(image.height()) / image.width() - ratio) < 0.01, qPrintable(name));
        }
    }

    // The guide calls every window by the title the desk sees on it, and
    // every menu item by its caption.
    void guideNamesEveryWindowAndMenuItem()
    {
        HelpWindow *h = help();
        h->showFor(form1());
        // One space for any run of blanks, as the page shows its text.
        const auto folded = [](QString t) { return t.simplified(); };
        const QString text = folded(h->Browser->toPlainText());
        // Collected rather than checked one at a time, so that a single run lists everything the
        // guide leaves out.
        QStringList missing;
        // Unlike in everyWindowIsInTheTable, the help window is not left out: the guide has to
        // name it too.
        const QSet<QString> neverShown = {QStringLiteral("Form16"), QStringLiteral("Form31")};
        for (QWidget *w : m_startup->windows().windows())
            if (!neverShown.contains(w->objectName()) && !text.contains(folded(w->windowTitle())))
                missing << w->objectName() + QStringLiteral(": ") + w->windowTitle();
        // Starts with the captions on the menu bar itself, then adds the items of the three menus.
        QList<QAction *> items = form1()->menuBar()->actions();
        for (QMenu *m : {form1()->N1, form1()->N15, form1()->N16})
            items += m->actions();
        for (QAction *a : std::as_const(items))
            if (!a->isSeparator() && !text.contains(folded(a->text())))
                missing << a->objectName() + QStringLiteral(": ") + a->text();
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral("; "))));
    }

    // The messages the guide explains, quoted as the program shows them.
    void guideQuotesTheProgramsMessages()
    {
        HelpWindow *h = help();
        h->showFor(form1());
        const QString text = h->Browser->toPlainText().simplified();
        // Stays empty if the date below is accepted without an exception, and the check after the
        // try block then fails.
        QString dateRule;
        try {
            QueryRunner::parseTypedDate(QueryRunner::StartDate, QStringLiteral("13/01/2004"));
        } catch (const TbError &e) {
            // "Начальная дата «…» не принята: <reason>. <the form expected>"
            dateRule = ErrorDisplay::withPeriod(e.message().section(QStringLiteral(". "), 1));
        }
        QVERIFY(dateRule.startsWith(QStringLiteral("Дата вводится")));
        // The guide may quote a message in part, so it is enough that the text follows an opening
        // quote or stands before a closing one.
        for (const QString &m : {ErrorDisplay::withPeriod(report::NoPrinterMessage),
                                 QueryRunner::StartDate + QStringLiteral(" «…» не принята"), dateRule})
            QVERIFY2(text.contains(QStringLiteral("«") + m) || text.contains(m + QStringLiteral("»")),
                     qPrintable(m));
    }

    // A link leads to a section of the guide, or to a file of it.
    void everyLinkLeadsSomewhere()
    {
        HelpWindow *h = help();
        h->showFor(form1());
        QTextDocument *doc = h->Browser->document();
        const QSet<QString> anchors = anchorNames(doc);
        QStringList links;
        eachFragment(doc, [&](const QTextFragment &f) {
            if (f.charFormat().isAnchor() && !f.charFormat().anchorHref().isEmpty())
                links << f.charFormat().anchorHref();
        });
        // Guards against a loop that passes because it found hardly any links.
        QVERIFY2(links.size() >= 30, qPrintable(QString::number(links.size())));
        for (const QString &href : std::as_const(links)) {
            const QUrl url(href);
            // A link such as #search has no path and stays on the page, so its fragment must be
            // one of the page's anchors. Others are resolved against the guide's address and must
            // be existing local files, so a web address would fail.
            if (url.isRelative() && url.path().isEmpty()) {
                QVERIFY2(anchors.contains(url.fragment()), qPrintable(href));
                continue;
            }
            const QUrl target = h->Browser->source().resolved(url);
            QVERIFY2(target.isLocalFile() && QFileInfo(target.toLocalFile()).isFile(), qPrintable(href));
        }
        // Followed as a click follows it: the browser goes there.
        h->Browser->setSource(h->Browser->source().resolved(QUrl(QStringLiteral("#messages"))));
        QCOMPARE(h->Browser->source().fragment(), QStringLiteral("messages"));
        QVERIFY(h->Browser->verticalScrollBar()->value() > 0);
        QVERIFY(h->BackButton->isEnabled());
        h->BackButton->click();
        // Going back must leave the section just visited; which place it returns to is not laid
        // down here.
        QVERIFY(h->Browser->source().fragment() != QStringLiteral("messages"));
    }

    void findLooksThroughTheGuide()
    {
        HelpWindow *h = help();
        h->showFor(form1());
        h->FindEdit->setText(QStringLiteral("Нет принтера по умолчанию"));
        h->FindButton->click();
        QCOMPARE(h->Browser->textCursor().selectedText(), h->FindEdit->text());
        // The end of the first hit. The next click must land further down, so the guide has to
        // contain these words at least twice.
        const int first = h->Browser->textCursor().position();
        h->FindButton->click();
        QVERIFY(h->Browser->textCursor().position() > first);
        // Past the last one it starts from the beginning.
        for (int i = 0; i < 10 && h->Browser->textCursor().position() > first; ++i)
            h->FindButton->click();
        // The loop stops once the search is no longer past the first hit, which takes a wrap to
        // the beginning. With three hits the second click above stands on hit two, and two more
        // lead through hit three back to one. The limit of ten keeps a search that never wraps
        // from looping forever.
        QCOMPARE(h->Browser->textCursor().position(), first);
    }
};

QTEST_MAIN(TestHelp)
#include "test_help.moc"
