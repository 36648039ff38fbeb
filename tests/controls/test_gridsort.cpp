// Sorting a grid by a click on a column's title and filtering it with
// Ctrl+F, with real widgets on the offscreen platform over a real database
// (SQLite, or PostgreSQL with TOXBASE_TEST_BACKEND=postgres).
#include "connection.h"
#include "datamodule2.h"
#include "dataset.h"
#include "datasource.h"
#include "dbgrid.h"
#include "dbnavigator.h"
#include "errors.h"
#include "guard.h"
#include "sortcases.h"
#include "testdb.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

using Keys = QList<int>;
using Button = DBNavigator::Button;

// Drives a grid and a navigator that share one data source, then checks that rows, header, current
// record and database agree. A new database, connection, dataset and form are built before every
// test and taken down after it, so no sort, filter or edit carries over. Input goes in as mouse
// and key events, and results are read back as lists of record keys, which show order and
// filtering at once. Errors caught by the installed guard gather in a list that must be empty when
// a test ends.
class TestGridSort : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDb> m_db;
    std::unique_ptr<Connection> m_conn;
    std::unique_ptr<Dataset> m_ds;
    std::unique_ptr<DataSource> m_src;
    std::unique_ptr<QWidget> m_form;
    // Raw pointers: the form's layout makes both widgets children of m_form, which deletes them,
    // so they dangle once the form is reset.
    DBGrid *m_grid = nullptr;
    DBNavigator *m_nav = nullptr;
    QStringList m_errors;

    int keyColumn() const { return m_ds->fieldIndex(QStringLiteral("Код_записи")); }
    // The keys of the rows as the grid shows them.
    Keys shownKeys() const
    {
        Keys keys;
        for (int r = 0; r < m_grid->model()->rowCount(); ++r)
            keys << m_grid->model()->index(r, keyColumn()).data().toInt();
        return keys;
    }
    // Read from the dataset, not the grid, so comparing it with the grid's current row shows
    // whether the two are in step.
    int currentKey() const { return m_ds->value(QStringLiteral("Код_записи")).toInt(); }
    void clickHeader(int column)
    {
        QHeaderView *head = m_grid->horizontalHeader();
        // Scrolling comes first because sectionViewportPosition depends on the scroll offset. The
        // index needs row 0, so at least one row must be shown.
        m_grid->scrollTo(m_grid->model()->index(0, column));
        // The middle of the title keeps clear of the edges, where a press would start a resize: a
        // section at 200 that is 100 wide is clicked at 250.
        const QPoint at(head->sectionViewportPosition(column) + head->sectionSize(column) / 2,
                        head->height() / 2);
        QTest::mouseClick(head->viewport(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
    }
    static void typeText(const QString &text)
    {
        for (QChar c : text) {
            // Letter codes in Qt::Key are those of the capitals, so "f" is sent as Key_F while the
            // text passed along keeps its own case.
            const auto code = Qt::Key(c.toUpper().unicode());
            // Focus is looked up again for each event, so if one letter moves it to an editor, the
            // following ones land there.
            QTest::sendKeyEvent(QTest::Press, QApplication::focusWidget(), code, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, QApplication::focusWidget(), code, QString(c),
                                Qt::NoModifier);
        }
    }
    // A navigator button clicked, and what it tells handled.
    void press(Button b)
    {
        // click() does nothing on a disabled button, so such a press shows only in the comparisons
        // that follow.
        m_nav->button(b)->click();
        QCoreApplication::processEvents();
    }
    static void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), k, mods);
    }

  private slots:
    void initTestCase()
    {
        // Fixed so that results don't depend on the locale of the machine.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        // Returns true if the handler ran through and false after a TbError, whose message is kept
        // for cleanup() to check. Other exceptions pass on.
        Guard::install([this](const std::function<void()> &handler) {
            try {
                handler();
                return true;
            } catch (const TbError &e) {
                m_errors << e.message();
            }
            return false;
        });
    }
    // The installed lambda holds this, so it is replaced before the test object goes away.
    void cleanupTestCase() { Guard::install({}); }
    void init()
    {
        m_errors.clear();
        m_db = std::make_unique<TestDb>(TestDb::Fill::Empty);
        m_db->exec(QString::fromUtf8(SortCases));
        m_db->advanceKeys();
        m_conn = std::make_unique<Connection>(QStringLiteral("ADOConnection1"));
        m_conn->setConnectionString(TDataModule2::ConnectionString);
        m_conn->openWith(QString(), QString());
        m_ds = std::make_unique<Dataset>(Dataset::Kind::Table, QStringLiteral("ADOTable1"), m_conn.get());
        m_ds->setTableName(QStringLiteral("T"));
        m_src = std::make_unique<DataSource>(QStringLiteral("DataSource1"));
        m_src->setDataset(m_ds.get());
        m_ds->open();
        m_form = std::make_unique<QWidget>();
        auto *l = new QVBoxLayout(m_form.get());
        m_grid = new DBGrid;
        m_grid->setDataSource(m_src.get());
        m_nav = new DBNavigator;
        m_nav->setDataSource(m_src.get());
        l->addWidget(m_grid);
        l->addWidget(m_nav);
        m_form->resize(900, 400);
        m_form->show();
        m_form->activateWindow();
        // Until the window is active there may be no focus widget, and key() and typeText() send
        // their events to whatever has the focus.
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        m_grid->setFocus();
        QCoreApplication::processEvents();
    }
    void cleanup()
    {
        // Checked here so that every test also fails on an error it did not look for.
        QCOMPARE(m_errors, QStringList());
        // Users go before what they use: widgets, source, dataset, connection, and the database
        // last.
        m_form.reset();
        m_src.reset();
        m_ds.reset();
        m_conn.reset();
        m_db.reset();
    }

    void headerClickSorts_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<Keys>("ascending");
        // Each row lists the keys in ascending order. The test expects the exact reverse for
        // descending, so the column should hold no equal values, whose order a stable sort would
        // not reverse.
        QTest::newRow("numbers numerically") << "Код_болезни" << Keys{4, 6, 2, 3, 1, 5};
        QTest::newRow("dates chronologically") << "дата_отравления" << Keys{4, 5, 2, 6, 1, 3};
        QTest::newRow("Cyrillic alphabetically") << "ФИО_больного" << Keys{3, 4, 5, 1, 6, 2};
    }
    void headerClickSorts()
    {
        QFETCH(QString, field);
        QFETCH(Keys, ascending);
        const int column = m_ds->fieldIndex(field);
        QHeaderView *head = m_grid->horizontalHeader();
        // -1 means no column is marked as sorted.
        QCOMPARE(head->sortIndicatorSection(), -1);
        clickHeader(column);
        QCOMPARE(shownKeys(), ascending);
        QCOMPARE(head->sortIndicatorSection(), column);
        QCOMPARE(head->sortIndicatorOrder(), Qt::AscendingOrder);
        QVERIFY(head->isSortIndicatorShown());
        clickHeader(column);
        Keys descending = ascending;
        std::reverse(descending.begin(), descending.end());
        QCOMPARE(shownKeys(), descending);
        QCOMPARE(head->sortIndicatorOrder(), Qt::DescendingOrder);
        QCOMPARE(m_ds->sortOrder(), Qt::DescendingOrder);
        // Another column starts again from the smallest.
        clickHeader(keyColumn());
        QCOMPARE(shownKeys(), (Keys{1, 2, 3, 4, 5, 6}));
        QCOMPARE(head->sortIndicatorSection(), keyColumn());
        QCOMPARE(head->sortIndicatorOrder(), Qt::AscendingOrder);
    }

    void ctrlFFiltersAndEscapeRestores_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Keys>("kept");
        QTest::newRow("lower case") << "црб" << Keys{1, 3, 6};
        QTest::newRow("upper case") << "ЦРБ" << Keys{1, 3, 6};
        QTest::newRow("full folding") << "STRASSE" << Keys{5};
        QTest::newRow("none") << "жжж" << Keys{};
    }
    void ctrlFFiltersAndEscapeRestores()
    {
        QFETCH(QString, text);
        QFETCH(Keys, kept);
        // The test's own count over what the grid shows.
        auto fold = [](QString s) { return s.toCaseFolded().replace(QChar(0xDF), QLatin1String("ss")); };
        QAbstractItemModel *m = m_grid->model();
        // Counted before the filter is set, while all rows are still in the model. A row with
        // several matching cells counts once.
        int own = 0;
        for (int r = 0; r < m->rowCount(); ++r) {
            bool holds = false;
            for (int c = 0; c < m->columnCount(); ++c)
                holds = holds || fold(m->index(r, c).data().toString()).contains(fold(text));
            own += holds;
        }
        QLineEdit *line = m_grid->findChild<QLineEdit *>(QStringLiteral("FilterLine"));
        QVERIFY(line);
        QVERIFY(!line->isVisible());
        key(Qt::Key_F, Qt::ControlModifier);
        QVERIFY(line->isVisible());
        QCOMPARE(QApplication::focusWidget(), line);
        QCOMPARE(line->accessibleName(), QStringLiteral("Фильтр"));
        typeText(text);
        m_grid->updateNow();
        QCOMPARE(shownKeys(), kept);
        QCOMPARE(m->rowCount(), own);
        auto *count = m_grid->findChild<QLabel *>(QStringLiteral("FilterCount"));
        // For "црб" this reads "3 из 6", and for "жжж" it reads "0 из 6".
        QCOMPARE(count->text(), QStringLiteral("%1 из 6").arg(own));
        // With no rows left the view's index is invalid and its row is -1, so the dataset must
        // then give -1 too.
        QCOMPARE(m_grid->currentIndex().row(), m_ds->currentIndex());
        key(Qt::Key_Insert); // the line's, not the rows'
        QCOMPARE(m_ds->state(), DatasetState::Browse);
        key(Qt::Key_Escape);
        m_grid->updateNow();
        QCOMPARE(shownKeys(), (Keys{1, 2, 3, 4, 5, 6}));
        QVERIFY(!line->isVisible());
        QCOMPARE(QApplication::focusWidget(), m_grid);
        QCOMPARE(count->text(), QString());
        QCOMPARE(m_ds->textFilter(), QString());
    }

    void escapeInTheGridEndsTheFilter()
    {
        key(Qt::Key_F, Qt::ControlModifier);
        typeText(QStringLiteral("ов"));
        // No updateNow() before this key: by the time the focus is on the rows, the typed filter
        // must already be in force.
        key(Qt::Key_Down); // on to the rows
        QCOMPARE(QApplication::focusWidget(), m_grid);
        QCOMPARE(m_grid->model()->rowCount(), 5);
        key(Qt::Key_Escape);
        m_grid->updateNow();
        QCOMPARE(m_grid->model()->rowCount(), 6);
        QVERIFY(!m_grid->filterLine()->isVisible());
    }

    void navigatorFollowsTheShownOrder()
    {
        // By name the keys run 3, 4, 5, 1, 6, 2, so First gives 3, Next 4, Last 2 and Prior 6.
        clickHeader(m_ds->fieldIndex(QStringLiteral("ФИО_больного")));
        press(Button::First);
        QCOMPARE(currentKey(), 3);
        QCOMPARE(m_grid->currentIndex().row(), 0);
        QVERIFY(!m_nav->button(Button::First)->isEnabled());
        press(Button::Next);
        QCOMPARE(currentKey(), 4);
        press(Button::Last);
        QCOMPARE(currentKey(), 2);
        QCOMPARE(m_grid->currentIndex().row(), 5);
        QVERIFY(!m_nav->button(Button::Next)->isEnabled());
        QVERIFY(m_nav->button(Button::Prior)->isEnabled());
        press(Button::Prior);
        QCOMPARE(currentKey(), 6);
    }

    void currentRowKeptWhereShown()
    {
        const QModelIndex cell = m_grid->model()->index(5, 1); // key 6, Иванов
        QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, m_grid->visualRect(cell).center());
        QCOMPARE(currentKey(), 6);
        clickHeader(m_ds->fieldIndex(QStringLiteral("ФИО_больного")));
        QCOMPARE(currentKey(), 6);
        // Key 6 moves from row 5 to row 4, as only key 2 sorts after it.
        QCOMPARE(m_grid->currentIndex().row(), 4);
        QCOMPARE(m_grid->model()->headerData(4, Qt::Vertical).toString(), QStringLiteral("▶"));
        key(Qt::Key_F, Qt::ControlModifier);
        typeText(QStringLiteral("црб"));
        m_grid->updateNow();
        QCOMPARE(currentKey(), 6);
        // The filter keeps 1, 3 and 6, shown by name as 3, 1, 6, so the same record is now in row
        // 2.
        QCOMPARE(m_grid->currentIndex().row(), 2);
    }

    void refreshRestoresTheStatementOrder()
    {
        clickHeader(m_ds->fieldIndex(QStringLiteral("дата_отравления")));
        key(Qt::Key_F, Qt::ControlModifier);
        typeText(QStringLiteral("ов"));
        m_grid->updateNow();
        // Date order is 4, 5, 2, 6, 1, 3, and the filter drops key 1.
        QCOMPARE(shownKeys(), (Keys{4, 5, 2, 6, 3}));
        press(Button::Refresh);
        // Refresh has to undo both the sort and the filter, not just reload the rows.
        QCOMPARE(shownKeys(), (Keys{1, 2, 3, 4, 5, 6}));
        QCOMPARE(m_grid->horizontalHeader()->sortIndicatorSection(), -1);
        QVERIFY(!m_grid->filterLine()->isVisible());
        QCOMPARE(m_grid->filterLine()->text(), QString());
    }

    void typedCellIsPostedBeforeSorting()
    {
        const int name = m_ds->fieldIndex(QStringLiteral("ФИО_больного"));
        const QModelIndex cell = m_grid->model()->index(0, name); // key 1, Ёлкин
        QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, m_grid->visualRect(cell).center());
        typeText(QStringLiteral("Юрьев"));
        // The cell is still being edited here, so the click must post it before sorting.
        clickHeader(name);
        QCOMPARE(m_ds->state(), DatasetState::Browse);
        // With the old name key 1 would stand fourth, before 6; the new one puts it between 6 and
        // 2.
        QCOMPARE(shownKeys(), (Keys{3, 4, 5, 6, 1, 2}));
        QCOMPARE(currentKey(), 1);
        // Asks the database itself, since the dataset could show a value that was never written.
        QCOMPARE(m_db->scalar("SELECT ФИО_больного FROM T WHERE Код_записи = 1").toString(),
                 QStringLiteral("Юрьев"));
    }
};

// The class has Q_OBJECT in a .cpp file, so its moc output is included below, after the class
// definition it needs.
QTEST_MAIN(TestGridSort)
#include "test_gridsort.moc"
