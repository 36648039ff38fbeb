// The data-aware controls on a real SQLite file through unixODBC, with real
// widgets on the offscreen platform driven by key and mouse events.
#include "connection.h"
#include "datamodule2.h"
#include "dataset.h"
#include "datasetmodel.h"
#include "datasource.h"
#include "dbedit.h"
#include "dbgrid.h"
#include "dblookupcombobox.h"
#include "dbmemo.h"
#include "dbnavigator.h"
#include "desklocale.h"
#include "errors.h"
#include "fieldvalidator.h"
#include "guard.h"
#include "guiwaitcursor.h"
#include "navigatoricons.h"
#include "testdb.h"
#include "waitcursor.h"

#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

using Button = DBNavigator::Button;

namespace
{
// Counts the enabled-state changes a widget goes through.
class EnabledChanges : public QObject
{
  public:
    // The counter filters the widget's events for as long as it lives. QObject takes a destroyed
    // filter off the objects it watched, so a counter on the stack may go before the widget does.
    explicit EnabledChanges(QWidget *w) { w->installEventFilter(this); }
    int count = 0;

  protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        // Qt sends EnabledChange when the state really flips; setting the state a widget already
        // has sends nothing. The count is therefore of visible changes, not of setEnabled() calls.
        if (e->type() == QEvent::EnabledChange)
            ++count;
        // False lets the event go on to the widget, so watching it changes nothing about how the
        // button greys or lights up.
        return false;
    }
};

// What the delete confirmation showed, and the answer given to it.
struct BoxSeen {
    // Stays false when no box came up, which is how a case tells "not asked" from "asked and
    // answered".
    bool shown = false;
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
};

// A window with the controls under test and a plain editor to move the focus to.
class Form : public QWidget
{
  public:
    // The plain editor goes in first, so it is also first in the tab order: from it, Tab reaches
    // the control that a case added first. Cases that test the keyboard rely on this.
    Form()
    {
        auto *l = new QVBoxLayout(this);
        other = new QLineEdit(this);
        other->setObjectName("Other");
        l->addWidget(other);
        resize(640, 480);
    }
    // The form becomes the parent and so the owner of the control, which dies with it. Cases
    // declare their datasets and sources before the form, so the controls are destroyed while what
    // they are bound to still exists.
    template <class W> W *add(W *w)
    {
        w->setParent(this);
        static_cast<QVBoxLayout *>(layout())->addWidget(w);
        return w;
    }
    // The controls, added below the others and bound to a source.
    DBGrid *grid(DataSource *src)
    {
        auto *w = add(new DBGrid);
        w->setDataSource(src);
        return w;
    }
    DBNavigator *navigator(DataSource *src)
    {
        auto *w = add(new DBNavigator);
        w->setDataSource(src);
        return w;
    }
    DBEdit *edit(DataSource *src, const QString &field)
    {
        auto *w = add(new DBEdit);
        w->setDataSource(src);
        w->setDataField(field);
        return w;
    }
    DBMemo *memo(DataSource *src, const QString &field)
    {
        auto *w = add(new DBMemo);
        w->setDataSource(src);
        w->setDataField(field);
        return w;
    }
    // A case's diagnosis, chosen from the diagnoses by their names.
    DBLookupComboBox *lookup(DataSource *src, DataSource *list)
    {
        auto *w = add(new DBLookupComboBox);
        w->setDataSource(src);
        // Two bindings meet here. The source and data field say where the key is kept, the list
        // source, key field and list field say how it is shown. With the small set, case 10 holds
        // the key 2, the list row with ID 2 is found, and its name, Грибы, appears.
        w->setDataField("Код_болезни");
        w->setListSource(list);
        w->setKeyField("ID");
        w->setListField("Название");
        return w;
    }
    // Setting the focus here is how a case leaves a control, which makes the editor hand its text
    // over.
    QLineEdit *other;
};

// Moves of a burst besides moving to a row: Next, Prior, First and Last.
enum Step { NextStep = -1, PriorStep = -2, FirstStep = -3, LastStep = -4 };

// Negative numbers are the Step values and numbers from 0 up are row indexes, so one list can hold
// both. On 45 rows {LastStep, PriorStep, PriorStep} goes to 44, 43 and 42. The event loop does not
// run in between, so the whole list is one burst to the controls.
void takeSteps(Dataset &ds, const QList<int> &steps)
{
    for (int step : steps) {
        switch (step) {
        case NextStep:
            ds.next();
            break;
        case PriorStep:
            ds.prior();
            break;
        case FirstStep:
            ds.first();
            break;
        case LastStep:
            ds.last();
            break;
        default:
            ds.moveTo(step);
            break;
        }
    }
}

// A dataset and the data source it is shown through, opened unless told not to.
struct Linked {
    // Declared before the source, so it is built first and destroyed last: the source never
    // outlives the dataset it points to. Cases bind both members with a structured binding, where
    // ds is the unique_ptr itself.
    std::unique_ptr<Dataset> ds;
    DataSource src;
    Linked(std::unique_ptr<Dataset> dataset, const QString &source, bool open = true)
        : ds(std::move(dataset)), src(source)
    {
        // The source is attached before the dataset opens, so the opening already passes through
        // it, and a control bound later finds a source that is up to date.
        src.setDataset(ds.get());
        if (open)
            ds->open();
    }
};
} // namespace

// QtTest runs init() and cleanup() around each test function and around each of its data rows, so
// a case starts with an empty database, a fresh connection and no errors. A case fills tables,
// opens datasets, binds controls, sends real key and mouse events, then checks three places: the
// control, the dataset, and the database through m_db, which does not pass through the dataset
// under test.
class TestControls : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDb> m_db;
    // The datasets hold this as a plain pointer, so they have to be gone before it is reset; being
    // locals of the cases, they are. It is declared after the database and so is destroyed before
    // it.
    std::unique_ptr<Connection> m_conn;
    // Filled by the handler that initTestCase() gives to Guard, oldest first. A case that expects
    // an error has to fetch it with takeErrors(), since cleanup() fails on whatever is left here.
    QStringList m_errors;

    // The dataset comes back closed and belongs to the caller. Opening is left to Linked or to the
    // case, because some cases bind their controls first.
    std::unique_ptr<Dataset> table(const QString &name, const QString &t)
    {
        auto ds = std::make_unique<Dataset>(Dataset::Kind::Table, name, m_conn.get());
        ds->setTableName(t);
        return ds;
    }
    std::unique_ptr<Dataset> query(const QString &name, const QString &sql)
    {
        auto ds = std::make_unique<Dataset>(Dataset::Kind::Query, name, m_conn.get());
        ds->addSql(sql);
        return ds;
    }
    // The recursive part counts from 1 up to n and the insert makes one row of each number: with 3
    // the rows are 1 to 3, named 'Диагноз 1' to 'Диагноз 3'. Row index r thus holds ID r + 1,
    // which later cases use when they look up ID=3 for row 2. The first number comes before the
    // test on n, so an n below 1 still gives one row.
    void fillDiagnoses(int n)
    {
        m_db->exec(QString("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1) "
                           "INSERT INTO diagnoz (ID, Название) SELECT x, 'Диагноз ' || x FROM c")
                       .arg(n));
    }
    // Three diagnoses and three cases of them.
    void fillSmall()
    {
        // The order of the cases differs from that of the diagnoses: case 10 has diagnosis 2, case
        // 11 has 1, and case 12 has 3. A control that took a row number for a key would show
        // Алкоголь for the first case instead of Грибы. Case 12 has no date and no circumstances,
        // which gives a row with NULLs.
        m_db->exec("INSERT INTO diagnoz (ID, Название) VALUES (1,'Алкоголь'),(2,'Грибы'),(3,'Ртуть')");
        m_db->exec("INSERT INTO T (Код_записи, Код_болезни, ФИО_больного, дата_отравления, "
                   "обстоятельства_отравления) "
                   "VALUES (10, 2, 'Петров', '2004-01-12 00:00:00', 'дома'),"
                   "(11, 1, 'Иванов', '2004-01-12 10:30:00', 'на работе'),"
                   "(12, 3, 'Сидоров', NULL, NULL)");
    }
    // The window has to be active, because type() and key() send to QApplication::focusWidget(),
    // and a widget takes the focus only in an active window. A failed QVERIFY in a helper marks
    // the case as failed but returns only from the helper; the case itself goes on.
    static void showActive(QWidget &w)
    {
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
    }
    // Shown, active, and with what was posted on the way handled.
    static void showSettled(QWidget &w)
    {
        // The controls catch up with their source through the event loop. After this turn they
        // show the current row, so a case can read a text or a button state without calling
        // updateNow() first.
        showActive(w);
        QCoreApplication::processEvents();
    }
    // The diagnoses table filled with n rows, as the grids show it.
    Linked diagnosisRows(int n)
    {
        fillDiagnoses(n);
        // The data source is a QObject and can be neither copied nor moved. The braced return
        // builds the Linked directly in the caller's variable, which is why its constructor must
        // not be explicit.
        return {table("ADOTable2", "diagnoz"), "DataSource3"};
    }
    // The small set of cases, as the editors show them.
    Linked caseRows(bool open = true)
    {
        // The rows are in the database even when the dataset is left closed, so a case can watch a
        // control from before the opening.
        fillSmall();
        return {table("ADOTable1", "T"), "DataSource1", open};
    }
    // The errors reported so far, which are then forgotten.
    QStringList takeErrors() { return std::exchange(m_errors, {}); }
    // Typed as on a keyboard: every key goes to whichever widget has the focus.
    static void type(const QString &text)
    {
        // The focus is asked for again at every event, because a key can move it: the first
        // character typed on a grid cell opens an editor, and the rest have to land there.
        for (QChar c : text) {
            // Qt's codes for Latin letters are the numbers of the capital letters, so "e" is sent
            // as Key_E with the text "e". Editors insert the event's text, which is how Cyrillic
            // letters and signs get in as well.
            const auto code = Qt::Key(c.toUpper().unicode());
            QTest::sendKeyEvent(QTest::Press, QApplication::focusWidget(), code, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, QApplication::focusWidget(), code, QString(c),
                                Qt::NoModifier);
        }
    }
    static void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), k, mods);
    }
    // One digit for each button in the order of the enum, 1 for enabled. "0011111001" is a first
    // row being browsed: First and Prior are off as there is nothing above, Post and Cancel are
    // off as nothing is being edited.
    static QString states(const DBNavigator &nav)
    {
        QString s;
        for (int i = 0; i < DBNavigator::ButtonCount; ++i)
            s += nav.button(Button(i))->isEnabled() ? u'1' : u'0';
        return s;
    }
    // The cell is scrolled into view first, since the rectangle of a cell out of sight lies
    // outside the viewport and a click there would miss it. The click goes to the viewport because
    // that is the widget of an item view that receives the mouse.
    static void clickCell(DBGrid &grid, int row, int column)
    {
        const QModelIndex idx = grid.model()->index(row, column);
        grid.scrollTo(idx);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(idx).center());
    }
    // The grid's open cell editor: a closed one is hidden until deleted.
    static QLineEdit *cellEditor(DBGrid &grid)
    {
        for (QLineEdit *e : grid.viewport()->findChildren<QLineEdit *>())
            if (e->isVisible())
                return e;
        return nullptr;
    }
    // Answers the delete confirmation with the button of that text once it is
    // up. The watch ends with the answer; delete it when no box may come.
    QPointer<QTimer> answerConfirm(const QString &answer, BoxSeen *seen)
    {
        // The box keeps its caller waiting until it is answered, so the answer cannot follow the
        // click or key that opens it. The watch is set before that step and ticks inside the box's
        // own event loop. What seen points to must live as long as the watch.
        auto *timer = new QTimer(this);
        timer->setInterval(5);
        connect(timer, &QTimer::timeout, this, [timer, answer, seen] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(w);
                // Other message boxes and hidden ones are passed over, and the timer goes on
                // ticking until the right one is visible.
                if (!box || box->objectName() != "ConfirmBox" || !box->isVisible())
                    continue;
                // Stopped before the click, so that no further tick can answer a second time. The
                // timer is deleted later and not here, because this code runs in its own timeout
                // signal. The QPointer given to the caller then turns null by itself.
                timer->stop();
                timer->deleteLater();
                seen->shown = true;
                seen->title = box->windowTitle();
                seen->text = box->text();
                seen->icon = box->icon();
                // The texts are noted before anything is clicked, since the answer closes the box.
                for (QAbstractButton *b : box->buttons())
                    seen->buttons << b->text();
                // The answer has to equal the button's text to the letter. With no match nothing
                // is clicked, and the watch has already ended.
                for (QAbstractButton *b : box->buttons())
                    if (b->text() == answer)
                        b->click();
                // Leaves at once, as the list of windows was taken before the click and may hold
                // some that are gone by now.
                return;
            }
        });
        timer->start();
        return timer;
    }
    // Tab from the focused control until the navigator has the focus.
    static void tabTo(QWidget *target)
    {
        // Ten presses are the limit, so a target that Tab never reaches fails the comparison below
        // instead of looping for ever. When the target already has the focus, no key is sent.
        for (int i = 0; i < 10 && QApplication::focusWidget() != target; ++i)
            key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), target);
    }
    // With the navigator focused, Home and then Right until the mark is on b.
    static void markWithKeys(DBNavigator &nav, Button b)
    {
        // Home puts the mark on the first enabled button, and each Right goes to the next enabled
        // one. On row 1 of 4 the way to Delete is Home to First, then five times Right over Prior,
        // Next, Last and Insert. A greyed button is never reached and fails the comparison.
        key(Qt::Key_Home);
        for (int i = 0; i < DBNavigator::ButtonCount && nav.markedButton() != nav.button(b); ++i)
            key(Qt::Key_Right);
        QCOMPARE(nav.markedButton(), nav.button(b));
    }
    // Builds the whole message with the dataset's name in front, as the dataset's errors have it:
    // for "-" typed into ID it is "ADOTable2: '-' не является допустимым значением поля 'ID'".
    QString invalidValue(const Dataset &ds, const QString &text, const QString &field) const
    {
        return ds.name() + ": '" + text + "' не является допустимым значением поля '" + field + "'";
    }

  private slots:
    void initTestCase()
    {
        // The handler collects messages where the application would show them, so a case can
        // compare them word for word. It returns true when the guarded code ran through and false
        // when it threw, and Guard::run() passes that on. Exceptions must end here, because Qt
        // does not support them passing through its event handling.
        Guard::install([this](const std::function<void()> &handler) {
            try {
                handler();
                return true;
            } catch (const TbError &e) {
                m_errors << e.message();
            } catch (const std::exception &e) {
                m_errors << QString::fromLocal8Bit(e.what());
            }
            return false;
        });
    }
    // The installed handler holds a pointer to this object, so it is taken out before the object
    // goes.
    void cleanupTestCase() { Guard::install({}); }
    void init()
    {
        m_errors.clear();
        // cleanup() stops at its error check when that fails, and then the last case's connection
        // is still here. It has to go before the database under it is replaced.
        m_conn.reset();
        m_db = std::make_unique<TestDb>(TestDb::Fill::Empty);
        m_conn = std::make_unique<Connection>(QStringLiteral("ADOConnection1"));
        m_conn->setConnectionString(TDataModule2::ConnectionString);
        m_conn->openWith(QString(), QString());
    }
    void cleanup()
    {
        // The locale cases change the default locale for the whole process. It is put back before
        // the comparison below, since a failed QCOMPARE returns from cleanup() and would leave the
        // next case with the wrong date and number forms.
        QLocale::setDefault(QLocale::system());
        // A box a failed test waited for in vain must not be answered for the next.
        qDeleteAll(findChildren<QTimer *>(Qt::FindDirectChildrenOnly));
        // An error that a case did not fetch with takeErrors() fails that case. This is why many
        // cases never mention errors and still prove that there were none.
        QCOMPARE(m_errors, QStringList());
        // The connection is closed before the database it is connected to is removed.
        m_conn.reset();
        m_db.reset();
    }

    // ---- the guard

    void guardDefaultLogsAndReturns()
    {
        // An empty handler puts the guard's default back, which writes the message as a warning
        // and reports failure by returning false.
        Guard::install({});
        // The expected warning is announced before it is written. QtTest also fails the case if
        // the message never comes, so this line is a check and not just a way to keep the log
        // short.
        QTest::ignoreMessage(QtWarningMsg, "ADOTable2: сбой");
        QVERIFY(!Guard::run([] { throw DatasetError("ADOTable2", "сбой"); }));
        QTest::ignoreMessage(QtWarningMsg, "std failure");
        QVERIFY(!Guard::run([] { throw std::runtime_error("std failure"); }));
        bool ran = false;
        QVERIFY(Guard::run([&] { ran = true; }));
        QVERIFY(ran);
        // Puts the collecting handler back, since the cases that follow read their errors from
        // m_errors. The next two lines prove that it works again.
        initTestCase();
        QVERIFY(!Guard::run([] { throw DatasetError("ADOTable2", "сбой"); }));
        QCOMPARE(takeErrors(), QStringList{"ADOTable2: сбой"});
    }

    // ---- the navigator

    void navigatorStates_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("enabled"); // First Prior Next Last Insert Delete Edit Post Cancel Refresh
        QTest::newRow("closed") << "closed"
                                << "0000000000";
        QTest::newRow("missing dataset") << "missing"
                                         << "0000000000";
        QTest::newRow("empty") << "empty"
                               << "0000101001";
        QTest::newRow("first row") << "first"
                                   << "0011111001";
        QTest::newRow("middle") << "middle"
                                << "1111111001";
        QTest::newRow("last") << "last"
                              << "1100111001";
        QTest::newRow("past the last") << "pastlast"
                                       << "1100111001";
        // Editing swaps three digits against the first row being browsed: Edit goes off, Post and
        // Cancel come on, and the moves stay as the row's place allows.
        QTest::newRow("editing") << "editing"
                                 << "0011110111";
        QTest::newRow("inserting") << "inserting"
                                   << "1111110111";
        // An insert switches on the four moves and Delete even though the table has no other row.
        // Before it, the empty table offered Insert, Edit and Refresh.
        QTest::newRow("inserting into empty") << "insertempty"
                                              << "1111110111";
        // A dataset that cannot be written leaves just the moves; Refresh is off as well.
        QTest::newRow("read-only query") << "readonly"
                                         << "0011000000";
        QTest::newRow("read-only query at last") << "readonlylast"
                                                 << "1100000000";
    }
    void navigatorStates()
    {
        QFETCH(QString, setup);
        if (setup != "empty" && setup != "insertempty")
            fillDiagnoses(3);
        // DISTINCT is what makes this query read-only, and the expected states of the two rows
        // that use it rest on that. The plain table can be written.
        auto ds = setup.startsWith("readonly")
                      ? query("ADOQuery1", "SELECT DISTINCT ID, Название FROM diagnoz")
                      : table("ADOTable2", "diagnoz");
        DataSource src("DataSource1");
        src.setDataset(ds.get());
        DBNavigator nav;
        nav.setDataSource(&src);
        // Before anything is open, and after each step the states catch up.
        QCoreApplication::processEvents();
        // With the dataset still closed no button may be enabled, whichever setup the row goes on
        // to make.
        QCOMPARE(states(nav), QString("0000000000"));
        if (setup == "missing")
            src.setDataset(nullptr);
        if (setup != "closed" && setup != "missing")
            ds->open();
        if (setup == "middle")
            ds->next();
        if (setup == "last" || setup == "readonlylast")
            ds->last();
        // last() already stands at the end, and the next() after it finds no row. The buttons must
        // come out the same as after last() alone.
        if (setup == "pastlast") {
            ds->last();
            ds->next();
        }
        if (setup == "editing")
            ds->edit();
        // Moves to the middle row first, so the insert opens a new row with neighbours on both
        // sides.
        if (setup == "inserting") {
            ds->next();
            ds->insert();
        }
        if (setup == "insertempty")
            ds->insert();
        QCoreApplication::processEvents();
        QTEST(states(nav), "enabled");
    }

    void navigatorButtonsAct_data()
    {
        // A string of steps taken before the click, one letter each: n for next, l for last, e for
        // edit, i for insert.
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("current");
        QTest::addColumn<DatasetState>("state");
        QTest::addColumn<int>("count");
        // On four rows "ln" goes to row 3 and then tries to go past it, which stays on row 3 at
        // the end of the data. First then has to lead back to 0.
        QTest::newRow("first") << "ln" << int(Button::First) << 0 << DatasetState::Browse << 4;
        QTest::newRow("prior") << "l" << int(Button::Prior) << 2 << DatasetState::Browse << 4;
        QTest::newRow("next") << "" << int(Button::Next) << 1 << DatasetState::Browse << 4;
        QTest::newRow("last") << "" << int(Button::Last) << 3 << DatasetState::Browse << 4;
        // From row 1 the new row is put in at index 1 and the old one moves down to 2, so the
        // current index stays 1 while the count goes from 4 to 5. The cancelled insert below comes
        // back to index 1 and 4 rows.
        QTest::newRow("insert") << "n" << int(Button::Insert) << 1 << DatasetState::Insert << 5;
        QTest::newRow("edit") << "n" << int(Button::Edit) << 1 << DatasetState::Edit << 4;
        QTest::newRow("cancel edit") << "ne" << int(Button::Cancel) << 1 << DatasetState::Browse << 4;
        QTest::newRow("cancel insert") << "ni" << int(Button::Cancel) << 1 << DatasetState::Browse << 4;
        QTest::newRow("post") << "ne" << int(Button::Post) << 1 << DatasetState::Browse << 4;
    }
    void navigatorButtonsAct()
    {
        QFETCH(QString, before);
        QFETCH(int, button);
        fillDiagnoses(4);
        Linked data(table("ADOTable2", "diagnoz"), "DataSource1");
        auto &[ds, src] = data;
        for (QChar op : before) {
            switch (op.toLatin1()) {
            case 'n':
                ds->next();
                break;
            case 'l':
                ds->last();
                break;
            case 'e':
                ds->edit();
                break;
            case 'i':
                ds->insert();
                break;
            }
        }
        DBNavigator nav;
        nav.setDataSource(&src);
        nav.show();
        QVERIFY(QTest::qWaitForWindowExposed(&nav));
        // The navigator was bound after the steps were taken, so it has to read the dataset as it
        // stands. The click needs the states to be right already, because a disabled button
        // ignores it.
        nav.updateNow();
        QVERIFY(nav.button(Button(button))->isEnabled());
        QTest::mouseClick(nav.button(Button(button)), Qt::LeftButton);
        QTEST(ds->currentIndex(), "current");
        QTEST(ds->state(), "state");
        QTEST(ds->recordCount(), "count");
    }

    void navigatorRefreshShowsOtherDesksChange()
    {
        fillDiagnoses(2);
        Linked data(table("ADOTable2", "diagnoz"), "DataSource1");
        auto &[ds, src] = data;
        DBNavigator nav;
        nav.setDataSource(&src);
        // Written straight to the database, past the dataset, as another desk would do it.
        m_db->exec("UPDATE diagnoz SET Название='Изменено соседом' WHERE ID=1");
        // The dataset still shows the row it has read. The name is wrapped in a QString because
        // displayText() also has a form that takes a value to be shown; this picks the one that
        // takes a field name.
        QVERIFY(ds->displayText(QString("Название")) != "Изменено соседом");
        nav.updateNow();
        QTest::mouseClick(nav.button(Button::Refresh), Qt::LeftButton);
        QCOMPARE(ds->displayText(QString("Название")), QString("Изменено соседом"));
    }

    void navigatorButtonsAndHints()
    {
        DBNavigator nav;
        const QStringList names = {"First",  "Prior", "Next", "Last",   "Insert",
                                   "Delete", "Edit",  "Post", "Cancel", "Refresh"};
        nav.show();
        QVERIFY(QTest::qWaitForWindowExposed(&nav));
        int x = -1;
        for (int i = 0; i < DBNavigator::ButtonCount; ++i) {
            QToolButton *b = nav.button(Button(i));
            QCOMPARE(b->objectName(), names[i]);
            QCOMPARE(nav.findChild<QToolButton *>(names[i]), b);
            QVERIFY(b->x() > x); // in that order
            x = b->x();
            // A click must not take the focus from an editor: Post pressed with the mouse counts
            // on the editor keeping both its focus and its text.
            QCOMPARE(b->focusPolicy(), Qt::NoFocus);
            QVERIFY(b->width() >= 24 && b->width() <= 32);
            QCOMPARE(b->width(), b->height());
            // No hints: the operation's name, and no tooltip.
            QCOMPARE(b->accessibleName(), DBNavigator::operationName(Button(i)));
            QVERIFY(!b->accessibleName().isEmpty());
            QVERIFY(b->toolTip().isEmpty());
        }
        QVERIFY(!nav.accessibleName().isEmpty());

        const QStringList standard = {"В начало",
                                      "На одну назадd",
                                      "На одну вперёд",
                                      "В конец записей",
                                      "Вставить запись",
                                      "Удалить",
                                      "Редактировать запись",
                                      "Отослать запись в базу !!!",
                                      "закончить редактирование",
                                      "Обновить данные"};
        QCOMPARE(DBNavigator::standardHints(), standard);
        // Hints change the name told to assistive tools at once, while the tooltips wait for
        // setShowHints(true). Switching the hints off again empties the tooltips.
        nav.setHints(DBNavigator::standardHints());
        for (int i = 0; i < DBNavigator::ButtonCount; ++i) {
            QCOMPARE(nav.button(Button(i))->accessibleName(), standard[i]);
            QVERIFY(nav.button(Button(i))->toolTip().isEmpty());
        }
        nav.setShowHints(true);
        for (int i = 0; i < DBNavigator::ButtonCount; ++i)
            QCOMPARE(nav.button(Button(i))->toolTip(), standard[i]);
        nav.setShowHints(false);
        QVERIFY(nav.button(Button::Post)->toolTip().isEmpty());

        // Only some shown, in the standard order whatever the list's.
        nav.setVisibleButtons({Button::Post, Button::Next, Button::First});
        QCOMPARE(nav.visibleButtons(), (QList<Button>{Button::First, Button::Next, Button::Post}));
        // The layout places the remaining buttons in the event loop, so visibility and positions
        // are read after a turn of it.
        QCoreApplication::processEvents();
        for (int i = 0; i < DBNavigator::ButtonCount; ++i)
            QCOMPARE(nav.button(Button(i))->isVisible(),
                     Button(i) == Button::First || Button(i) == Button::Next || Button(i) == Button::Post);
        QVERIFY(nav.button(Button::First)->x() < nav.button(Button::Next)->x());
        QVERIFY(nav.button(Button::Next)->x() < nav.button(Button::Post)->x());
    }

    void navigatorIcons_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("16") << 16 << 1.0;
        QTest::newRow("20") << 20 << 1.0;
        QTest::newRow("24") << 24 << 1.0;
        QTest::newRow("16 at 2x") << 16 << 2.0;
        QTest::newRow("24 at 2x") << 24 << 2.0;
    }
    void navigatorIcons()
    {
        QFETCH(int, size);
        QFETCH(qreal, ratio);
        QList<QImage> seen;
        for (int i = 0; i < DBNavigator::ButtonCount; ++i) {
            const QIcon icon = NavigatorIcons::icon(Button(i));
            // The size is in logical pixels and the ratio multiplies it: 16 at 2x has to be drawn
            // as 32 by 32 real pixels that still report a ratio of 2.
            const QPixmap pm = icon.pixmap(QSize(size, size), ratio);
            // Drawn at the device's own pixel size, not scaled up.
            QCOMPARE(pm.size(), QSize(size, size) * ratio);
            QCOMPARE(pm.devicePixelRatio(), ratio);
            // One pixel format for all the images, so that comparing them compares the drawing and
            // not how it is stored.
            const QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32);
            int opaque = 0, transparent = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    (qAlpha(img.pixel(x, y)) > 128 ? opaque : transparent) += 1;
            // At least as many solid pixels as the image is wide, 16 for the smallest size, or the
            // icon counts as blank.
            QVERIFY2(opaque >= img.width(), qPrintable(QString("button %1 is blank").arg(i)));
            // More than a third of the image has to stay clear: for 16 by 16 that is 256 / 3 = 85,
            // so at least 86 pixels. A filled square would fail here.
            QVERIFY2(transparent > img.width() * img.height() / 3,
                     qPrintable(QString("button %1 is a blot").arg(i)));
            // Each icon is compared with those before it, so by the last button each pair has been
            // compared once.
            for (const QImage &other : std::as_const(seen))
                QVERIFY2(other != img, qPrintable(QString("button %1 looks like another").arg(i)));
            seen << img;
            // The greyed drawing has to differ from the normal one, or a disabled button would
            // look as if it could be pressed.
            QVERIFY(icon.pixmap(QSize(size, size), ratio, QIcon::Disabled)
                        .toImage()
                        .convertToFormat(QImage::Format_ARGB32) != img);
        }
    }

    // Three ways to ask for the deletion, each with both answers. The box and the outcome have to
    // be the same whichever way was taken.
    void deleteConfirmation_data()
    {
        QTest::addColumn<QString>("via");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("navigator, Cancel") << "navigator"
                                           << "Cancel" << false;
        QTest::newRow("navigator, OK") << "navigator"
                                       << "OK" << true;
        QTest::newRow("grid, Cancel") << "grid"
                                      << "Cancel" << false;
        QTest::newRow("grid, OK") << "grid"
                                  << "OK" << true;
        QTest::newRow("keyboard, Cancel") << "keyboard"
                                          << "Cancel" << false;
        QTest::newRow("keyboard, OK") << "keyboard"
                                      << "OK" << true;
    }
    void deleteConfirmation()
    {
        QFETCH(QString, via);
        QFETCH(QString, answer);
        QFETCH(bool, deleted);
        fillDiagnoses(4);
        Linked data(table("ADOTable2", "diagnoz"), "DataSource1");
        auto &[ds, src] = data;
        // Stands on row 1 of 4, which has a row on either side, so it can be seen which one takes
        // the place of the deleted row.
        ds->next();
        const int id = ds->value("ID").toInt();
        Form form;
        auto *nav = form.navigator(&src);
        auto *grid = form.grid(&src);
        showSettled(form);
        BoxSeen seen;
        // Started before the click or key, because that call does not return until the box has
        // been answered.
        answerConfirm(answer, &seen);
        if (via == "navigator") {
            QTest::mouseClick(nav->button(Button::Delete), Qt::LeftButton);
        } else if (via == "keyboard") {
            form.other->setFocus();
            tabTo(nav);
            markWithKeys(*nav, Button::Delete);
            key(Qt::Key_Space);
        } else {
            grid->setFocus();
            key(Qt::Key_Delete, Qt::ControlModifier);
        }
        QVERIFY(seen.shown);
        QCOMPARE(seen.text, QString("Delete record?"));
        QCOMPARE(seen.title, QGuiApplication::applicationDisplayName());
        QCOMPARE(seen.icon, QMessageBox::Question);
        QCOMPARE(seen.buttons, (QStringList{"OK", "Cancel"}));
        // Counted in the database itself, so a row that vanished just from the dataset's list
        // would not pass as deleted.
        QCOMPARE(m_db->scalar(QString("SELECT COUNT(*) FROM diagnoz WHERE ID=%1").arg(id)).toInt(),
                 deleted ? 0 : 1);
        QCOMPARE(ds->recordCount(), deleted ? 3 : 4);
        // After OK the same index holds another ID: row 1 was ID 2, and ID 3 moves up into its
        // place. After Cancel the ID is the old one.
        QCOMPARE(ds->value("ID").toInt() == id, !deleted);
        // The row after the deleted one takes its place, in the grid too.
        QCOMPARE(ds->currentIndex(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(grid->currentIndex().row(), 1);
    }

    // Ctrl+Delete asks only when the navigator's Delete could delete.
    void gridCtrlDeleteAsksOnlyWhenItCan_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("cellOpen");
        QTest::addColumn<bool>("asked");
        QTest::newRow("read-only query") << "readonly" << false << false;
        QTest::newRow("empty table") << "empty" << false << false;
        QTest::newRow("table with rows") << "rows" << false << true;
        QTest::newRow("table with rows, cell open") << "rows" << true << true;
        // The one row here is the new, unsaved one, and it counts as a row that can be deleted.
        QTest::newRow("inserting into an empty table") << "insertempty" << false << true;
    }
    void gridCtrlDeleteAsksOnlyWhenItCan()
    {
        QFETCH(QString, setup);
        QFETCH(bool, cellOpen);
        QFETCH(bool, asked);
        if (setup == "readonly" || setup == "rows")
            fillDiagnoses(3);
        Linked data(setup == "readonly" ? query("ADOQuery1", "SELECT DISTINCT ID, Название FROM diagnoz")
                                        : table("ADOTable2", "diagnoz"),
                    "DataSource1");
        auto &[ds, src] = data;
        if (setup == "insertempty")
            ds->insert();
        // Taken after the insert, so the unsaved row is counted too: 1 for the empty table being
        // inserted into.
        const int rows = ds->recordCount();
        Form form;
        auto *grid = form.grid(&src);
        auto *nav = form.navigator(&src);
        showSettled(form);
        // The navigator's button is the measure: the grid's key must ask in exactly the cases
        // where the button could be pressed.
        QCOMPARE(nav->button(Button::Delete)->isEnabled(), asked);
        grid->setFocus();
        // A line edit has a use of its own for Ctrl+Delete, which deletes to the end of the word.
        // With a cell open the grid has to get the key first and ask about the row.
        if (cellOpen) {
            key(Qt::Key_F2);
            QVERIFY(cellEditor(*grid));
        }
        BoxSeen seen;
        QPointer<QTimer> watch = answerConfirm("Cancel", &seen);
        key(Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(seen.shown, asked);
        // Where no box came the watch is still ticking and would answer a box of a later step.
        // Where one came it has deleted itself, or is about to; the QPointer makes both harmless,
        // as deleting null does nothing.
        delete watch;
        QCOMPARE(takeErrors(), QStringList());
        QCOMPARE(ds->recordCount(), rows);
    }

    // The navigator from the keyboard: one stop in the tab order, a mark
    // that Left, Right, Home and End move over the enabled buttons only.
    void navigatorKeyboardMarksEnabledButtons_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("keys");      // L R H E, one per key
        QTest::addColumn<QStringList>("marks"); // the marked button after the focus comes, then each key
        // Enabled here are Next, Last, Insert, Delete, Edit and Refresh. The mark begins on Next;
        // five times Right lead to Refresh, stepping over the grey Post and Cancel, and the sixth
        // stays there. Left goes back to Edit, Home to Next, End to Refresh. The list has one name
        // more than there are keys, for the mark that the focus brings.
        QTest::newRow("first row") << "first"
                                   << "RRRRRRLHE"
                                   << QStringList{"Next",    "Last",    "Insert", "Delete", "Edit",
                                                  "Refresh", "Refresh", "Edit",   "Next",   "Refresh"};
        QTest::newRow("middle row") << "middle"
                                    << "LLLRH"
                                    << QStringList{"First", "First", "First", "First", "Prior", "First"};
        // While editing, Edit is grey and Post and Cancel are not, so the way from Delete leads to
        // Post, Cancel and Refresh.
        QTest::newRow("editing") << "editing"
                                 << "RRRRRRLL" << QStringList{"Next",   "Last",    "Insert", "Delete", "Post",
                                                              "Cancel", "Refresh", "Cancel", "Post"};
        QTest::newRow("read-only query at its last row")
            << "readonlylast"
            << "RRLE" << QStringList{"First", "Prior", "Prior", "First", "Prior"};
    }
    void navigatorKeyboardMarksEnabledButtons()
    {
        QFETCH(QString, setup);
        QFETCH(QString, keys);
        QFETCH(QStringList, marks);
        fillDiagnoses(3);
        Linked data(setup.startsWith("readonly")
                        ? query("ADOQuery1", "SELECT DISTINCT ID, Название FROM diagnoz")
                        : table("ADOTable2", "diagnoz"),
                    "DataSource1");
        auto &[ds, src] = data;
        if (setup == "middle")
            ds->next();
        if (setup == "editing")
            ds->edit();
        if (setup == "readonlylast")
            ds->last();
        Form form;
        auto *nav = form.navigator(&src);
        auto *edit = form.edit(&src, "Название");
        showSettled(form);
        // The navigator takes the focus from Tab but not from a click, so the mouse leaves an
        // editor focused while the keyboard can still reach the buttons.
        QCOMPARE(nav->focusPolicy(), Qt::TabFocus);
        for (int i = 0; i < DBNavigator::ButtonCount; ++i)
            QCOMPARE(nav->button(Button(i))->focusPolicy(), Qt::NoFocus);
        // The Tab key from the control before it.
        form.other->setFocus();
        key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), nav);
        QVERIFY(nav->markedButton());
        QCOMPARE(nav->markedButton()->objectName(), marks[0]);
        for (int i = 0; i < keys.size(); ++i) {
            const Qt::Key k = keys[i] == u'L'   ? Qt::Key_Left
                              : keys[i] == u'R' ? Qt::Key_Right
                              : keys[i] == u'H' ? Qt::Key_Home
                                                : Qt::Key_End;
            key(k);
            QVERIFY(nav->markedButton()->isEnabled());
            // Entry 0 belongs to the arrival of the focus, so the key at i is compared with entry
            // i + 1.
            QCOMPARE(nav->markedButton()->objectName(), marks[i + 1]);
        }
        // Nothing but the arrows happened.
        QCOMPARE(ds->state(), setup == "editing" ? DatasetState::Edit : DatasetState::Browse);
        // One stop: Tab goes on to the control after it, Shift+Tab back.
        key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), edit);
        key(Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), nav);
        QCOMPARE(takeErrors(), QStringList());
    }

    void navigatorFocusMarkIsVisible()
    {
        auto data = diagnosisRows(3);
        auto &[ds, src] = data;
        ds->next();
        Form form;
        auto *nav = form.navigator(&src);
        showSettled(form);
        QToolButton *next = nav->button(Button::Next);
        // The picture of the button without a mark, taken before the navigator is given the focus.
        // The middle row is used so that Next and Last are both enabled and the mark can pass from
        // one to the other.
        const QImage plain = next->grab().toImage();
        form.other->setFocus();
        key(Qt::Key_Tab);
        markWithKeys(*nav, Button::Next);
        const QImage marked = next->grab().toImage();
        QVERIFY(marked != plain);
        // The mark moves on with the arrow and goes with the focus.
        key(Qt::Key_Right);
        QCOMPARE(next->grab().toImage(), plain);
        QVERIFY(nav->button(Button::Last)->grab().toImage() != plain);
        key(Qt::Key_Left);
        // Coming back has to give the same picture to the pixel, so nothing of the earlier mark
        // may remain or be missing.
        QCOMPARE(next->grab().toImage(), marked);
        form.other->setFocus();
        QCOMPARE(next->grab().toImage(), plain);
        // Back in, the mark is where it was.
        key(Qt::Key_Tab);
        QCOMPARE(nav->markedButton(), next);
        QCOMPARE(next->grab().toImage(), marked);
    }

    // Space or Enter presses the marked button; what an editor holds goes
    // into the field on the way, as with a click.
    void navigatorKeyPressesMarkedButton_data()
    {
        QTest::addColumn<int>("press");
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
    }
    void navigatorKeyPressesMarkedButton()
    {
        QFETCH(int, press);
        auto data = caseRows();
        auto &[ds, src] = data;
        ds->next();
        // This local hides the method of the same name, which is why the key presses below are
        // written this->key().
        const int key = ds->value("Код_записи").toInt();
        Form form;
        auto *edit = form.edit(&src, "ФИО_больного");
        auto *nav = form.navigator(&src);
        showActive(form);
        edit->setFocus();
        edit->updateNow();
        edit->selectAll();
        type("Кузнецов");
        QCOMPARE(ds->state(), DatasetState::Edit);
        // Leaving the editor with Tab hands its text to the field. Post, pressed from the
        // keyboard, then writes what the field already holds.
        tabTo(nav);
        markWithKeys(*nav, Button::Post);
        this->key(Qt::Key(press));
        QCoreApplication::processEvents();
        QCOMPARE(takeErrors(), QStringList());
        QCOMPARE(ds->state(), DatasetState::Browse);
        QCOMPARE(m_db->scalar(QString("SELECT ФИО_больного FROM T WHERE Код_записи=%1").arg(key)).toString(),
                 QString("Кузнецов"));
        // The focus stays; the mark leaves the button that went grey.
        QCOMPARE(QApplication::focusWidget(), nav);
        // Posting greys Post and Cancel and brings Edit back. The mark may not stay on a grey
        // button, so it passes to Edit, the enabled one beside it.
        QCOMPARE(nav->markedButton(), nav->button(Button::Edit));
        // A move, from the keyboard too.
        markWithKeys(*nav, Button::Next);
        this->key(Qt::Key(press));
        // The step from row 1 to row 2 reaches the last row but does not yet set eof(). Next
        // therefore stays enabled and marked, and it takes one more press, which finds no row, to
        // grey it.
        QCOMPARE(ds->currentIndex(), 2);
        QCoreApplication::processEvents();
        QCOMPARE(edit->text(), ds->displayText(QString("ФИО_больного")));
        // Next past the last row greys Next and Last: the mark goes to Prior.
        QCOMPARE(nav->markedButton(), nav->button(Button::Next));
        this->key(Qt::Key(press));
        QCoreApplication::processEvents();
        QVERIFY(ds->eof());
        QCOMPARE(nav->markedButton(), nav->button(Button::Prior));
    }

    void navigatorWithNothingToPressIsPassedBy()
    {
        auto data = diagnosisRows(2);
        auto &[ds, src] = data;
        Form form;
        auto *nav = form.navigator(&src);
        auto *edit = form.edit(&src, "Название");
        showSettled(form);
        // With the dataset closed no button is enabled and there is nothing to mark. The event
        // loop has to run so that the navigator learns of it before Tab is pressed.
        ds->close();
        QCoreApplication::processEvents();
        form.other->setFocus();
        key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), edit);
        QVERIFY(!nav->markedButton());
        ds->open();
        QCoreApplication::processEvents();
        form.other->setFocus();
        key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), nav);
    }

    // The navigator says which data it moves.
    void navigatorNamesItsData()
    {
        fillDiagnoses(2);
        Linked diagnoses(table("ADOTable2", "diagnoz"), "DataSource3");
        Linked result(query("ADOQuery1", "SELECT * FROM diagnoz"), "DataSource2");
        DBNavigator nav;
        QCOMPARE(nav.accessibleName(), QString("Навигатор по записям"));
        nav.setDataSource(&diagnoses.src);
        // The name is put together in steps of precedence: the given data name first, then the
        // table's name, then the dataset's own name for a query that has no table. Without a
        // source there is a general name.
        QCOMPARE(nav.accessibleName(), QString("Навигатор: diagnoz"));
        nav.setDataSource(&result.src);
        QCOMPARE(nav.accessibleName(), QString("Навигатор: ADOQuery1"));
        nav.setDataName("Результат запроса");
        QCOMPARE(nav.accessibleName(), QString("Навигатор: Результат запроса"));
        // Its name, whichever source it moves.
        nav.setDataSource(&diagnoses.src);
        QCOMPARE(nav.accessibleName(), QString("Навигатор: Результат запроса"));
        QVERIFY(!nav.accessibleDescription().isEmpty());
        // A name given by hand stays.
        nav.setAccessibleName("Кнопки диагнозов");
        nav.setDataName("Список диагнозов");
        nav.setDataSource(&result.src);
        QCOMPARE(nav.accessibleName(), QString("Кнопки диагнозов"));
    }

    // ---- DBEdit

    void editTypingEntersEditMode()
    {
        auto data = caseRows();
        auto &[ds, src] = data;
        Form form;
        auto *edit = form.edit(&src, "ФИО_больного");
        showSettled(form);
        const QString stored = ds->displayText(QString("ФИО_больного"));
        QCOMPARE(edit->text(), stored);
        QCOMPARE(edit->accessibleName(), QString("ФИО_больного"));
        edit->setFocus();
        // Puts the cursor behind the text with nothing selected, so the typing adds to the text:
        // "Петров" becomes "Петровов".
        edit->end(false);
        type("ов");
        QCOMPARE(ds->state(), DatasetState::Edit);
        QCOMPARE(edit->text(), stored + "ов");
        // Still only in the editor until it is left.
        QCOMPARE(ds->displayText(QString("ФИО_больного")), stored);
        // Losing the focus is what carries the text into the field. The database does not change
        // until the post below.
        form.other->setFocus();
        QCOMPARE(ds->displayText(QString("ФИО_больного")), stored + "ов");
        ds->post();
        QCOMPARE(m_db->scalar("SELECT ФИО_больного FROM T WHERE Код_записи=10").toString(), stored + "ов");
    }

    void editRefusesKeys_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // The rows for a field of one kind: the name, what is typed and what shows.
        const auto rowsFor = [](const QString &table, const QString &field, FieldKind kind) {
            // The adder outlives the call that made it, so it copies the table, the field and the
            // kind. Each line below then gives just what differs: the row's name, what is typed
            // and what is left of it.
            return [=](const char *name, const QString &typed, const QString &shown) {
                QTest::newRow(name) << table << field << int(kind) << typed << shown;
            };
        };
        const auto integer = rowsFor("T", "Код_болезни", FieldKind::Integer);
        const auto real = rowsFor("матсредства", "Всего_имеется", FieldKind::Float);
        const auto date = rowsFor("T", "дата_отравления", FieldKind::DateTime);
        const auto text = rowsFor("T", "ФИО_больного", FieldKind::Text);
        // Where the locale's point is a full stop this row equals a plain "1.5"; where it is a
        // comma it proves that the filter takes that too.
        const QString point = QLocale().decimalPoint();
        const QString shortDate = QLocale().toString(QDate(2004, 2, 28), QLocale::ShortFormat);
        integer("integer: letter", "1a2", "12");
        integer("integer: letter first", "a12", "12");
        integer("integer: leading minus", "-12", "-12");
        // A refused key is dropped by itself and the ones after it are still taken, so "1-2"
        // leaves "12". The minus is accepted at the front, and for a float also after the e of the
        // exponent.
        integer("integer: inner minus", "1-2", "12");
        integer("integer: point", "1.5", "15");
        real("float: exponent", "-1.5e-3", "-1.5e-3");
        // The first point is kept and the second refused: "1.2.3" becomes "1.23".
        real("float: second point", "1.2.3", "1.23");
        real("float: the locale's point", "1" + point + "5", "1" + point + "5");
        real("float: letter", "2x5", "25");
        date("date: separators", "12.01/2004 10:30-1", "12.01/2004 10:30-1");
        date("date: letter", "1z2.01", "12.01");
        date("date: letter first", "z1.2", "1.2");
        date("date: as the locale shows it", shortDate, shortDate);
        text("text: anything", "a1-.z", "a1-.z");
    }
    void editRefusesKeys()
    {
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(int, kind);
        QFETCH(QString, typed);
        // Both tables get a row, as the data rows choose between them and typing has to meet an
        // existing row to end in Edit and not in Insert.
        m_db->exec("INSERT INTO T (Код_записи, Код_болезни) VALUES (1, 7)");
        m_db->exec("INSERT INTO матсредства (Код, Всего_имеется) VALUES (1, 2.5)");
        Linked data(this->table("ADOTable1", table), "DataSource1");
        auto &[ds, src] = data;
        // Makes sure the column is of the kind the row is about; otherwise the keys would be
        // tested against another kind's rules.
        QCOMPARE(int(ds->field(ds->fieldIndex(field)).kind), kind);
        Form form;
        auto *edit = form.edit(&src, field);
        showActive(form);
        edit->setFocus();
        edit->updateNow();
        edit->selectAll();
        // Empties the editor, so that what shows afterwards comes from the typed keys alone.
        key(Qt::Key_Backspace);
        type(typed);
        QTEST(edit->text(), "shown");
        QCOMPARE(ds->state(), DatasetState::Edit);
        // The typed text need not be a value of the field, as "12.01/2004 10:30-1" is not.
        // Cancelling drops it before the form goes.
        ds->cancel();
    }

    // A grid cell takes the keys its field's editor takes, from the first key on.
    void gridCellRefusesKeys_data() { editRefusesKeys_data(); }
    void gridCellRefusesKeys()
    {
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        m_db->exec("INSERT INTO T (Код_записи, Код_болезни) VALUES (1, 7)");
        m_db->exec("INSERT INTO матсредства (Код, Всего_имеется) VALUES (1, 2.5)");
        Linked data(this->table("ADOTable1", table), "DataSource1");
        auto &[ds, src] = data;
        Form form;
        auto *grid = form.grid(&src);
        showSettled(form);
        clickCell(*grid, 0, ds->fieldIndex(field));
        // Typing on the selected cell opens the editor and replaces the old value, so nothing has
        // to be cleared first. In the rows that begin with a letter, the very first key has to be
        // refused already.
        type(typed);
        QLineEdit *ed = cellEditor(*grid);
        QVERIFY(ed);
        QTEST(ed->text(), "shown");
        QCOMPARE(ds->state(), DatasetState::Edit);
        ds->cancel();
    }

    void editInvalidDateReportedFocusKept()
    {
        auto data = caseRows();
        auto &[ds, src] = data;
        const QVariant before = ds->value("дата_отравления");
        Form form;
        auto *edit = form.edit(&src, "дата_отравления");
        showActive(form);
        edit->setFocus();
        edit->updateNow();
        edit->selectAll();
        // The key filter lets this through, as each character may occur in a date. That February
        // has no 31st day is found when the editor tries to hand the text over.
        type("31.02.2004");
        form.other->setFocus();
        // The focus has moved by now and is brought back; the loop runs so that this is done
        // before it is checked.
        QCoreApplication::processEvents();
        QCOMPARE(takeErrors(), QStringList{invalidValue(*ds, "31.02.2004", "дата_отравления") + "; " +
                                           dateEntryHint(FieldKind::DateTime)});
        QVERIFY(edit->hasFocus());
        QCOMPARE(edit->text(), QString("31.02.2004"));
        // The field keeps its old value, so the refused text exists in the editor alone and the
        // user can correct it there.
        QCOMPARE(ds->value("дата_отравления"), before);
        // A post is refused the same way and writes nothing.
        QVERIFY(!Guard::run([&] { ds->post(); }));
        QCOMPARE(takeErrors().size(), 1);
        QCOMPARE(ds->state(), DatasetState::Edit);
        // Corrected, it goes in when the editor is left.
        edit->selectAll();
        type("28.02.2004");
        form.other->setFocus();
        QCoreApplication::processEvents();
        QVERIFY(form.other->hasFocus());
        QCOMPARE(ds->value("дата_отравления").toDateTime().date(), QDate(2004, 2, 28));
        ds->post();
    }

    // The editors' key filter takes back whatever a field shows, in the
    // locale chosen at start.
    void validatorTakesWhatIsShown_data()
    {
        QTest::addColumn<QString>("system");
        for (const char *name : {"C", "POSIX", "en_US", "ru_RU"})
            QTest::newRow(name) << name;
    }
    void validatorTakesWhatIsShown()
    {
        QFETCH(QString, system);
        // Sets the default that QLocale() gives everywhere in the process. Values are formatted
        // and keys are checked by the same locale, which is what this case ties together;
        // cleanup() puts the system's back.
        QLocale::setDefault(deskLocale(QLocale(system)));
        // A sign, four digits before the point and a fraction: whatever the locale adds to such a
        // number has to pass the filter as well.
        const QString number = Dataset::displayText(-1234.5);
        QVERIFY2(FieldValidator::accepts(number, FieldKind::Float), qPrintable(number));
        // A day above 12 and a time late in the evening, so that forms with the month first or
        // with a twelve-hour clock appear in full.
        const QString moment = Dataset::displayText(QDateTime(QDate(2004, 12, 31), QTime(23, 59, 58)));
        QVERIFY2(FieldValidator::accepts(moment, FieldKind::DateTime), qPrintable(moment));
        const QString day = Dataset::displayText(QDate(2004, 12, 31));
        QVERIFY2(FieldValidator::accepts(day, FieldKind::Date), qPrintable(day));
    }

    // A refused date says which form the locale takes, with an example that
    // the editor then takes.
    void editRefusedDateSaysTheForm_data()
    {
        // Each row gives the locale, the form that the message has to name, and an example that it
        // has to offer. The rows for C and POSIX expect the same form as Russian, while en_US
        // keeps its own.
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("example");
        QTest::newRow("C") << "C"
                           << "ДД.ММ.ГГГГ (со временем: ДД.ММ.ГГГГ ЧЧ:ММ:СС)"
                           << "12.01.2004";
        QTest::newRow("POSIX") << "POSIX"
                               << "ДД.ММ.ГГГГ (со временем: ДД.ММ.ГГГГ ЧЧ:ММ:СС)"
                               << "12.01.2004";
        QTest::newRow("en_US") << "en_US"
                               << "ММ/ДД/ГГ (со временем: ММ/ДД/ГГ ЧЧ:ММ:СС AM/PM)"
                               << "1/12/04";
        QTest::newRow("ru_RU") << "ru_RU"
                               << "ДД.ММ.ГГГГ (со временем: ДД.ММ.ГГГГ ЧЧ:ММ:СС)"
                               << "12.01.2004";
    }
    void editRefusedDateSaysTheForm()
    {
        QFETCH(QString, system);
        QFETCH(QString, pattern);
        QFETCH(QString, example);
        QLocale::setDefault(deskLocale(QLocale(system)));
        auto data = caseRows();
        auto &[ds, src] = data;
        Form form;
        auto *edit = form.edit(&src, "дата_отравления");
        showActive(form);
        edit->setFocus();
        edit->updateNow();
        edit->selectAll();
        // Neither 31 nor 13 can be a month, so the text is refused with the day first and with the
        // month first.
        type("31.13.2004");
        form.other->setFocus();
        QCoreApplication::processEvents();
        QCOMPARE(takeErrors(), QStringList{invalidValue(*ds, "31.13.2004", "дата_отравления") +
                                           "; введите дату в форме " + pattern + ", например " + example});
        QVERIFY(edit->hasFocus());
        edit->selectAll();
        // The message's own example is typed back, so it has to pass the key filter and the
        // conversion. "12.01.2004" and "1/12/04" both mean 12 January 2004, which the comparison
        // below checks; a date without a time is stored as midnight.
        type(example);
        QCOMPARE(edit->text(), example);
        form.other->setFocus();
        QCoreApplication::processEvents();
        QCOMPARE(takeErrors(), QStringList());
        QCOMPARE(ds->value("дата_отравления").toDateTime(), QDateTime(QDate(2004, 1, 12), QTime(0, 0)));
        ds->cancel();
    }

    void editEscRestoresCurrentValue()
    {
        auto data = caseRows();
        auto &[ds, src] = data;
        Form form;
        auto *edit = form.edit(&src, "ФИО_больного");
        showActive(form);
        edit->setFocus();
        edit->updateNow();
        const QString stored = edit->text();
        edit->selectAll();
        type("Другой");
        key(Qt::Key_Escape);
        QCOMPARE(edit->text(), stored);
        QVERIFY(!edit->isModified());
        // Esc gives up the typed text but does not cancel the row, which stays in edit mode.
        QCOMPARE(ds->state(), DatasetState::Edit);
        // Once a text went into the field, Esc brings back that one.
        edit->selectAll();
        type("Первый");
        // Leaving puts "Первый" into the field without posting it. Esc goes back to what the field
        // holds now, so "Второй" gives way to that and not to the name in the database.
        form.other->setFocus();
        edit->setFocus();
        edit->selectAll();
        type("Второй");
        key(Qt::Key_Escape);
        QCOMPARE(edit->text(), QString("Первый"));
        QVERIFY(!edit->isModified());
        // Nothing typed: posting keeps the field's value.
        ds->post();
        QCOMPARE(m_db->scalar("SELECT ФИО_больного FROM T WHERE Код_записи=10").toString(),
                 QString("Первый"));
    }

    void editPostedByNavigator()
    {
        auto data = caseRows();
        auto &[ds, src] = data;
        ds->next();
        const int key = ds->value("Код_записи").toInt();
        Form form;
        auto *edit = form.edit(&src, "ФИО_больного");
        auto *nav = form.navigator(&src);
        showActive(form);
        edit->setFocus();
        edit->updateNow();
        edit->selectAll();
        type("Кузнецов");
        QCoreApplication::processEvents();
        QVERIFY(nav->button(Button::Post)->isEnabled());
        // The button takes no focus, so the editor has not been left and still holds the text by
        // itself. The post has to fetch it from there, or the old name would be written.
        QTest::mouseClick(nav->button(Button::Post), Qt::LeftButton);
        QVERIFY(edit->hasFocus());
        QCOMPARE(ds->state(), DatasetState::Browse);
        QCOMPARE(m_db->scalar(QString("SELECT ФИО_больного FROM T WHERE Код_записи=%1").arg(key)).toString(),
                 QString("Кузнецов"));
        QCoreApplication::processEvents();
        QCOMPARE(edit->text(), QString("Кузнецов"));
        QVERIFY(!nav->button(Button::Post)->isEnabled());
    }

    void editOnEmptyDatasetInserts()
    {
        Linked data(table("ADOTable2", "diagnoz"), "DataSource3");
        auto &[ds, src] = data;
        Form form;
        auto *edit = form.edit(&src, "Название");
        showActive(form);
        edit->setFocus();
        type("Первый");
        // With no row to edit, the first key opens a new one. That key must not be lost on the
        // way, which the full text below shows.
        QCOMPARE(ds->state(), DatasetState::Insert);
        QCOMPARE(edit->text(), QString("Первый"));
        form.other->setFocus();
        ds->post();
        QCOMPARE(m_db->scalar("SELECT Название FROM diagnoz").toString(), QString("Первый"));
    }

    void editOnReadOnlyRefused()
    {
        fillSmall();
        Linked data(query("ADOQuery1", "SELECT DISTINCT Код_записи, ФИО_больного FROM T"), "DataSource1");
        auto &[ds, src] = data;
        Form form;
        auto *edit = form.edit(&src, "ФИО_больного");
        showActive(form);
        edit->setFocus();
        edit->updateNow();
        const QString stored = edit->text();
        // The dataset refuses the edit mode and the guard reports it. The editor then goes back to
        // the stored text in the next turn of the event loop.
        type("x");
        QCOMPARE(takeErrors(), QStringList{"ADOQuery1: Набор данных открыт только для чтения"});
        QCoreApplication::processEvents();
        QCOMPARE(edit->text(), stored);
        QCOMPARE(ds->state(), DatasetState::Browse);
    }

    void editFollowsDataset()
    {
        auto data = caseRows(false);
        auto &[ds, src] = data;
        // Never shown and without a form: following the dataset does not depend on the editor
        // being visible.
        DBEdit edit;
        edit.setDataSource(&src);
        edit.setDataField("ФИО_больного");
        QCoreApplication::processEvents();
        QCOMPARE(edit.text(), QString());
        ds->open();
        // Three rows and three steps: the last next() finds no further row and stays on row 2,
        // from where the insert starts.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCOMPARE(edit.text(), ds->displayText(QString("ФИО_больного")));
            QVERIFY(!edit.text().isEmpty());
            ds->next();
        }
        ds->insert();
        QCoreApplication::processEvents();
        QCOMPARE(edit.text(), QString());
        ds->cancel();
        QCoreApplication::processEvents();
        QCOMPARE(edit.text(), ds->displayText(QString("ФИО_больного")));
        // Another control setting the field shows at once.
        ds->edit();
        ds->setValue("ФИО_больного", "Задано кодом");
        QCoreApplication::processEvents();
        QCOMPARE(edit.text(), QString("Задано кодом"));
        ds->cancel();
        // A field that does not exist leaves the editor empty and raises no error, which the check
        // in cleanup() confirms.
        edit.setDataField("нет_такого_поля");
        QCoreApplication::processEvents();
        QCOMPARE(edit.text(), QString());
    }

    void editorsLeaveTheirDataset()
    {
        fillSmall();
        auto one = table("ADOTable1", "T");
        auto two = table("ADOTable3", "T");
        DataSource src("DataSource1");
        src.setDataset(one.get());
        one->open();
        // Two datasets over the same table, the second on its last row, so the two show different
        // names and it can be told which one the editor follows.
        two->open();
        two->last();
        Form form;
        auto *edit = form.edit(&src, "ФИО_больного");
        showActive(form);
        edit->setFocus();
        edit->updateNow();
        edit->selectAll();
        type("Брошено");
        // Switched to another dataset, the editor shows that one and the
        // first one posts without it.
        src.setDataset(two.get());
        QCoreApplication::processEvents();
        QCOMPARE(edit->text(), two->displayText(QString("ФИО_больного")));
        one->post();
        QCOMPARE(m_db->scalar("SELECT COUNT(*) FROM T WHERE ФИО_больного='Брошено'").toInt(), 0);
        // Typed into the second and destroyed: the post goes on without it.
        edit->selectAll();
        type("Тоже брошено");
        QCOMPARE(two->state(), DatasetState::Edit);
        // The editor is destroyed with unsaved text while its dataset is being edited. The dataset
        // must have dropped it by the time post() asks the editors for their texts.
        delete edit;
        two->post();
        QCOMPARE(m_db->scalar("SELECT COUNT(*) FROM T WHERE ФИО_больного LIKE '%брошено'").toInt(), 0);
    }

    // ---- DBMemo

    void memoEditsSeveralLines()
    {
        auto data = caseRows();
        auto &[ds, src] = data;
        Form form;
        auto *memo = form.memo(&src, "обстоятельства_отравления");
        auto *nav = form.navigator(&src);
        showSettled(form);
        const QString stored = ds->displayText(QString("обстоятельства_отравления"));
        QCOMPARE(memo->toPlainText(), stored);
        memo->setFocus();
        memo->selectAll();
        type("Первая строка");
        // Return makes a new line here and does not leave the memo or post; the text is stored
        // with a plain line feed between the lines.
        key(Qt::Key_Return);
        type("вторая: 1z");
        QCOMPARE(ds->state(), DatasetState::Edit);
        // Gives back the stored text in one step, however many lines were typed, and the case then
        // types them anew.
        key(Qt::Key_Escape);
        QCOMPARE(memo->toPlainText(), stored);
        memo->selectAll();
        type("Первая строка");
        key(Qt::Key_Return);
        type("вторая: 1z");
        QCoreApplication::processEvents();
        QTest::mouseClick(nav->button(Button::Post), Qt::LeftButton);
        QVERIFY(memo->hasFocus());
        QCOMPARE(ds->state(), DatasetState::Browse);
        QCOMPARE(m_db->scalar("SELECT обстоятельства_отравления FROM T WHERE Код_записи=10").toString(),
                 QString("Первая строка\nвторая: 1z"));
        // Leaving the memo hands the text over too.
        memo->moveCursor(QTextCursor::End);
        type(" ещё");
        form.other->setFocus();
        QCOMPARE(ds->displayText(QString("обстоятельства_отравления")),
                 QString("Первая строка\nвторая: 1z ещё"));
        // The words handed over on leaving were in the row but not posted, so cancelling brings
        // the memo back to the posted text.
        ds->cancel();
        QCoreApplication::processEvents();
        QCOMPARE(memo->toPlainText(), QString("Первая строка\nвторая: 1z"));
    }

    // ---- DBGrid

    void gridShowsTheRows()
    {
        fillSmall();
        Linked data(table("ADOTable2", "diagnoz"), "DataSource3");
        auto &[ds, src] = data;
        DBGrid grid;
        grid.setDataSource(&src);
        QAbstractItemModel *m = grid.model();
        QCOMPARE(m->rowCount(), ds->recordCount());
        QCOMPARE(m->columnCount(), ds->fieldCount());
        for (int c = 0; c < ds->fieldCount(); ++c)
            QCOMPARE(m->headerData(c, Qt::Horizontal).toString(), ds->field(c).name);
        for (int r = 0; r < ds->recordCount(); ++r)
            for (int c = 0; c < ds->fieldCount(); ++c)
                QCOMPARE(m->index(r, c).data().toString(), ds->rowDisplayText(r, c));
        grid.setObjectName("DBGrid2");
        grid.setAccessibleName("Список диагнозов");
        QCOMPARE(grid.accessibleName(), QString("Список диагнозов"));
        QVERIFY(!DBGrid().accessibleName().isEmpty());
    }

    void gridModelStaysConsistent()
    {
        fillDiagnoses(5);
        Linked data(table("ADOTable2", "diagnoz"), "DataSource3", false);
        auto &[ds, src] = data;
        DBGrid grid;
        grid.setDataSource(&src);
        // The tester listens to the model's signals and fails the case when they do not agree with
        // its rows, columns and indexes. It is attached before the dataset opens, so that the
        // opening is checked too.
        QAbstractItemModelTester tester(grid.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        ds->open();
        ds->moveTo(2);
        ds->insert();
        ds->cancel();
        ds->append();
        ds->setValue("Название", "Новый");
        ds->post();
        // Five rows, an insert that was cancelled, and one row appended and posted: six, with the
        // new one at index 5.
        QCOMPARE(grid.model()->rowCount(), 6);
        QCOMPARE(grid.model()->index(5, 1).data().toString(), QString("Новый"));
        ds->moveTo(1);
        ds->remove();
        QCOMPARE(grid.model()->rowCount(), 5);
        QCOMPARE(grid.model()->index(1, 1).data().toString(), ds->rowDisplayText(1, 1));
        ds->edit();
        ds->setValue("Название", "Правка");
        // The model shows the value set in the row being edited, before any post.
        QCOMPARE(grid.model()->index(1, 1).data().toString(), QString("Правка"));
        ds->cancel();
        ds->refresh();
        ds->close();
        // A closed dataset has neither rows nor columns in the model; opening it again brings the
        // five rows back.
        QCOMPARE(grid.model()->rowCount(), 0);
        QCOMPARE(grid.model()->columnCount(), 0);
        ds->open();
        QCOMPARE(grid.model()->rowCount(), 5);
    }

    void gridClickAndKeysMoveDataset()
    {
        auto data = diagnosisRows(6);
        auto &[ds, src] = data;
        Form form;
        auto *grid = form.grid(&src);
        showSettled(form);
        QCOMPARE(grid->currentIndex().row(), 0);
        clickCell(*grid, 3, 1);
        QCOMPARE(ds->currentIndex(), 3);
        QVERIFY(grid->hasFocus());
        key(Qt::Key_Down);
        QCOMPARE(ds->currentIndex(), 4);
        key(Qt::Key_Up);
        key(Qt::Key_Up);
        QCOMPARE(ds->currentIndex(), 2);
        // The keys so far led from row 3 to 4 and back to 2. Ctrl+End and Ctrl+Home go to the
        // ends, rows 5 and 0.
        key(Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(ds->currentIndex(), 5);
        key(Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(ds->currentIndex(), 0);
        QCOMPARE(ds->state(), DatasetState::Browse);
    }

    void gridFollowsDataset()
    {
        auto data = diagnosisRows(300);
        auto &[ds, src] = data;
        Form form;
        auto *grid = form.grid(&src);
        showActive(form);
        auto *model = grid->datasetModel();
        // Short and long jumps in both directions over more rows than fit on the screen, so the
        // grid has to scroll to follow.
        const QList<int> rows = {4, 299, 0, 150};
        for (int row : rows) {
            ds->moveTo(row);
            QCoreApplication::processEvents();
            // One pass of the event loop may leave the grid's update for the
            // next when other sources are ready first (a loaded machine).
            QTRY_COMPARE(grid->currentIndex().row(), row);
            QCOMPARE(model->markerRow(), row);
            // The marker may stand at the current row alone, so the rows visited before and after
            // are looked at as well, to find one left behind.
            for (int r : {0, 4, 150, 299})
                QCOMPARE(model->headerData(r, Qt::Vertical).toString(),
                         r == row ? DatasetModel::markerText(DatasetState::Browse) : QString());
            // Scrolled into view.
            QVERIFY(grid->viewport()->rect().intersects(grid->visualRect(grid->currentIndex())));
        }
        ds->edit();
        QCoreApplication::processEvents();
        QCOMPARE(model->headerData(150, Qt::Vertical).toString(),
                 DatasetModel::markerText(DatasetState::Edit));
        ds->cancel();
        ds->insert();
        QCoreApplication::processEvents();
        QCOMPARE(model->headerData(150, Qt::Vertical).toString(),
                 DatasetModel::markerText(DatasetState::Insert));
        // The insert at 150 pushes the old row 150 down to 151. The marker belongs to the new row,
        // and the pushed one has none.
        QCOMPARE(model->headerData(151, Qt::Vertical).toString(), QString());
        ds->cancel();
        QCoreApplication::processEvents();
        // Three distinct symbols.
        QCOMPARE(QSet<QString>({DatasetModel::markerText(DatasetState::Browse),
                                DatasetModel::markerText(DatasetState::Edit),
                                DatasetModel::markerText(DatasetState::Insert)})
                     .size(),
                 3);
    }

    void gridTypingEditsAndMovePosts()
    {
        auto data = diagnosisRows(4);
        auto &[ds, src] = data;
        Form form;
        auto *grid = form.grid(&src);
        showSettled(form);
        clickCell(*grid, 1, 1);
        const int key1 = ds->value("ID").toInt();
        type("Новое");
        QCOMPARE(ds->state(), DatasetState::Edit);
        QLineEdit *ed = cellEditor(*grid);
        QVERIFY(ed);
        QCOMPARE(ed->text(), QString("Новое"));
        QCOMPARE(ed->accessibleName(), QString("Название"));
        // The row changing under the typed cell keeps what is typed.
        ds->setValue("ID", ds->value("ID"));
        QCOMPARE(ed->text(), QString("Новое"));
        QCoreApplication::processEvents();
        QCOMPARE(grid->datasetModel()->headerData(1, Qt::Vertical).toString(),
                 DatasetModel::markerText(DatasetState::Edit));
        // Down closes the cell, hands its text to the row, posts the row and moves from 1 to 2,
        // all with one key.
        key(Qt::Key_Down);
        QCOMPARE(ds->currentIndex(), 2);
        QCOMPARE(ds->state(), DatasetState::Browse);
        QCOMPARE(m_db->scalar(QString("SELECT Название FROM diagnoz WHERE ID=%1").arg(key1)).toString(),
                 QString("Новое"));
        QCOMPARE(grid->model()->index(1, 1).data().toString(), QString("Новое"));
        // A click elsewhere posts too, and Enter keeps the row in edit mode.
        type("Ещё");
        // Enter gives the text to the row but does not post it; the click on another row does
        // that.
        key(Qt::Key_Return);
        QCOMPARE(ds->state(), DatasetState::Edit);
        QCOMPARE(ds->displayText(QString("Название")), QString("Ещё"));
        clickCell(*grid, 0, 0);
        QCOMPARE(ds->currentIndex(), 0);
        QCOMPARE(m_db->scalar("SELECT COUNT(*) FROM diagnoz WHERE Название='Ещё'").toInt(), 1);
    }

    void gridCellPostedByNavigator()
    {
        auto data = diagnosisRows(3);
        auto &[ds, src] = data;
        Form form;
        auto *grid = form.grid(&src);
        auto *nav = form.navigator(&src);
        showSettled(form);
        clickCell(*grid, 2, 1);
        type("Из таблицы");
        QLineEdit *ed = cellEditor(*grid);
        QVERIFY(ed);
        QCoreApplication::processEvents();
        // The cell editor is still open and holds the text. The navigator's Post has to get it
        // from there, as it does with an edit field.
        QTest::mouseClick(nav->button(Button::Post), Qt::LeftButton);
        QCOMPARE(ds->state(), DatasetState::Browse);
        QCOMPARE(m_db->scalar("SELECT Название FROM diagnoz WHERE ID=3").toString(), QString("Из таблицы"));
        // Its text handed over, the cell editor has nothing left to hold.
        QVERIFY(!cellEditor(*grid));
        QCOMPARE(grid->model()->index(2, 1).data().toString(), QString("Из таблицы"));
    }

    void gridInvalidCellKeepsEditor()
    {
        auto data = diagnosisRows(3);
        auto &[ds, src] = data;
        Form form;
        auto *grid = form.grid(&src);
        showSettled(form);
        clickCell(*grid, 1, 0);
        grid->selectionModel()->currentIndex();
        key(Qt::Key_F2);
        QLineEdit *ed = cellEditor(*grid);
        QVERIFY(ed);
        ed->selectAll();
        // Keys the cell takes (letters it refuses), but no number.
        type("-");
        key(Qt::Key_Return);
        QCOMPARE(takeErrors(), QStringList{invalidValue(*ds, "-", "ID")});
        QCoreApplication::processEvents();
        // The same editor object, not a new one opened in its place, so the cursor and the text
        // are as the user left them.
        QCOMPARE(cellEditor(*grid), ed);
        QCOMPARE(ed->text(), QString("-"));
        // Neither a move nor leaving the grid gets past it.
        key(Qt::Key_Down);
        QCOMPARE(takeErrors().size(), 1);
        QCOMPARE(ds->currentIndex(), 1);
        clickCell(*grid, 2, 1);
        QCOMPARE(takeErrors().size(), 1);
        QCOMPARE(ds->currentIndex(), 1);
        form.other->setFocus();
        QCoreApplication::processEvents();
        QCOMPARE(takeErrors().size(), 1);
        QCOMPARE(QApplication::focusWidget(), ed);
        // The first Esc closes the cell and drops its text, the second cancels the row.
        key(Qt::Key_Escape);
        QVERIFY(!cellEditor(*grid));
        key(Qt::Key_Escape);
        QCOMPARE(ds->state(), DatasetState::Browse);
        QCOMPARE(ds->recordCount(), 3);
    }

    void gridEscUndoesCellThenRow()
    {
        auto data = diagnosisRows(3);
        auto &[ds, src] = data;
        Form form;
        auto *grid = form.grid(&src);
        showSettled(form);
        clickCell(*grid, 2, 1);
        const QString stored = ds->displayText(QString("Название"));
        type("Первое");
        key(Qt::Key_Return);
        QCOMPARE(ds->displayText(QString("Название")), QString("Первое"));
        // The row now holds "Первое" as an unsaved value. The first Esc gives up "Второе" and
        // returns to that, the second cancels the row and returns to the stored name; the database
        // never saw either.
        type("Второе");
        key(Qt::Key_Escape);
        // The cell is back to the row's pending value, the row still edited.
        QVERIFY(!cellEditor(*grid));
        QCOMPARE(ds->state(), DatasetState::Edit);
        QCOMPARE(grid->model()->index(2, 1).data().toString(), QString("Первое"));
        key(Qt::Key_Escape);
        QCOMPARE(ds->state(), DatasetState::Browse);
        QCOMPARE(grid->model()->index(2, 1).data().toString(), stored);
        QCOMPARE(m_db->scalar("SELECT Название FROM diagnoz WHERE ID=3").toString(), stored);
    }

    void gridInsertAndAppend()
    {
        auto data = diagnosisRows(3);
        auto &[ds, src] = data;
        Form form;
        auto *grid = form.grid(&src);
        showSettled(form);
        clickCell(*grid, 1, 1);
        // The new row takes index 1 and makes four rows. Left untouched, it vanishes with Down,
        // and the row it had pushed to 2 is current again at index 1.
        key(Qt::Key_Insert);
        QCOMPARE(ds->state(), DatasetState::Insert);
        QCOMPARE(ds->recordCount(), 4);
        QCOMPARE(ds->currentIndex(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(grid->currentIndex().row(), 1);
        QCOMPARE(grid->datasetModel()->headerData(1, Qt::Vertical).toString(),
                 DatasetModel::markerText(DatasetState::Insert));
        // Leaving an untouched new row drops it.
        key(Qt::Key_Down);
        QCOMPARE(ds->state(), DatasetState::Browse);
        QCOMPARE(ds->recordCount(), 3);
        QCOMPARE(ds->currentIndex(), 1);
        // Down on the last row appends, but only one untouched row.
        key(Qt::Key_End, Qt::ControlModifier);
        key(Qt::Key_Down);
        QCOMPARE(ds->state(), DatasetState::Insert);
        QCOMPARE(ds->recordCount(), 4);
        QCOMPARE(ds->currentIndex(), 3);
        {
            // The count and the index alone would also fit a row that was dropped and added again.
            // The signals show that the second Down does nothing at all to the rows.
            QSignalSpy inserted(grid->model(), &QAbstractItemModel::rowsInserted);
            QSignalSpy removed(grid->model(), &QAbstractItemModel::rowsRemoved);
            key(Qt::Key_Down);
            QCOMPARE(inserted.count() + removed.count(), 0);
        }
        QCOMPARE(ds->recordCount(), 4);
        QCoreApplication::processEvents();
        QCOMPARE(grid->currentIndex().row(), 3);
        // Focus leaving the grid drops it too.
        form.other->setFocus();
        QCOMPARE(ds->state(), DatasetState::Browse);
        QCOMPARE(ds->recordCount(), 3);
        // A typed new row is posted by the next append.
        grid->setFocus();
        QCoreApplication::processEvents();
        key(Qt::Key_Down);
        QCOMPARE(ds->state(), DatasetState::Insert);
        key(Qt::Key_Right);
        type("Добавлен");
        // One key posts the typed row and appends the next: three stored rows, the posted one and
        // the new one make 5. Up drops the untouched one, which leaves 4 in the grid and in the
        // database.
        key(Qt::Key_Down);
        QCOMPARE(ds->state(), DatasetState::Insert);
        QCOMPARE(ds->recordCount(), 5);
        QCOMPARE(m_db->scalar("SELECT COUNT(*) FROM diagnoz WHERE Название='Добавлен'").toInt(), 1);
        key(Qt::Key_Up);
        QCOMPARE(ds->recordCount(), 4);
        QCOMPARE(m_db->scalar("SELECT COUNT(*) FROM diagnoz").toInt(), 4);
    }

    void gridOnReadOnlyQuery()
    {
        fillDiagnoses(3);
        Linked data(query("ADOQuery1", "SELECT DISTINCT ID, Название FROM diagnoz"), "DataSource2");
        auto &[ds, src] = data;
        Form form;
        auto *grid = form.grid(&src);
        showSettled(form);
        clickCell(*grid, 2, 1);
        QCOMPARE(ds->currentIndex(), 2);
        // Neither a letter nor F2 opens a cell. An edit field reports an error here, while the
        // grid ignores the keys without a word, which the check in cleanup() confirms.
        type("x");
        key(Qt::Key_F2);
        QVERIFY(!cellEditor(*grid));
        key(Qt::Key_Insert);
        key(Qt::Key_Down);
        QCOMPARE(ds->state(), DatasetState::Browse);
        QCOMPARE(ds->recordCount(), 3);
        QCOMPARE(ds->currentIndex(), 2);
    }

    void gridColumnWidths()
    {
        // Long names: a moderate one among the first hundred rows, a huge
        // one past them, which is not measured.
        fillDiagnoses(150);
        // Row 5 lies within the rows that are measured and so has to fit the column; row 140 lies
        // beyond them and may not widen it.
        m_db->exec("UPDATE diagnoz SET Название='Отравление угарным газом в быту' WHERE ID=5");
        m_db->exec(QString("UPDATE diagnoz SET Название='%1' WHERE ID=140").arg(QString(200, u'Ш')));
        Linked data(table("ADOTable2", "diagnoz"), "DataSource3");
        auto &[ds, src] = data;
        Form form;
        auto *grid = form.grid(&src);
        showActive(form);
        grid->updateNow();
        const QFontMetrics fm = grid->fontMetrics();
        const int name = grid->columnWidth(1);
        QVERIFY(name >= fm.horizontalAdvance("Отравление угарным газом в быту"));
        QVERIFY(name < fm.horizontalAdvance(QString(200, u'Ш')));
        QVERIFY(name <= DBGrid::MaxColumnWidth);
        QVERIFY(grid->columnWidth(0) >= grid->horizontalHeader()->fontMetrics().horizontalAdvance("ID"));
        QVERIFY(grid->columnWidth(0) < name);
        // A long text within the first rows is capped.
        m_db->exec(QString("UPDATE diagnoz SET Название='%1' WHERE ID=2").arg(QString(200, u'Ш')));
        // The widths are worked out again after the refresh. Row 2 is among the measured ones, so
        // its 200 letters count now and the column stops exactly at the limit.
        ds->refresh();
        grid->updateNow();
        QCOMPARE(grid->columnWidth(1), DBGrid::MaxColumnWidth);
    }

    // ---- DBLookupComboBox

    void lookupShowsAndStoresKey()
    {
        fillSmall();
        Linked caseData(table("ADOTable1", "T"), "DataSource1");
        Linked listData(table("ADOTable2", "diagnoz"), "DataSource3");
        auto &[cases, caseSrc] = caseData;
        auto &[diagnoses, listSrc] = listData;
        Form form;
        auto *box = form.lookup(&caseSrc, &listSrc);
        showSettled(form);
        QVERIFY(!box->isEditable());
        QCOMPARE(box->accessibleName(), QString("Код_болезни"));
        // The drop-down lists every diagnosis in order.
        QCOMPARE(box->count(), diagnoses->recordCount());
        for (int i = 0; i < box->count(); ++i)
            QCOMPARE(box->itemText(i), diagnoses->rowDisplayText(i, diagnoses->fieldIndex("Название")));
        // Asks the database directly for the name, so the box is not compared with the list it was
        // filled from.
        auto nameOf = [&](const QVariant &key) {
            return m_db->scalar(QString("SELECT Название FROM diagnoz WHERE ID=%1").arg(key.toInt()))
                .toString();
        };
        for (int i = 0; i < cases->recordCount(); ++i) {
            cases->moveTo(i);
            QCoreApplication::processEvents();
            QCOMPARE(box->currentText(), nameOf(cases->value("Код_болезни")));
            // Following the row is no choice of the user's.
            QCOMPARE(cases->state(), DatasetState::Browse);
        }
        // Choosing stores the chosen row's key.
        cases->first();
        QCoreApplication::processEvents();
        // The next entry, starting over after the last one, so that it always differs from the one
        // shown. Case 10 holds key 2 at index 1, and (1 + 1) % 3 gives 2, the row with key 3.
        const int target = (box->currentIndex() + 1) % box->count();
        const QVariant targetKey = diagnoses->rowValue(target, diagnoses->fieldIndex("ID"));
        box->setFocus();
        box->showPopup();
        QAbstractItemView *view = box->view();
        // The list may open and close with some delay, so both are waited for and not checked
        // once.
        QTRY_VERIFY(view->isVisible());
        const QModelIndex idx = view->model()->index(target, box->modelColumn());
        view->scrollTo(idx);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(idx).center());
        QTRY_VERIFY(!view->isVisible());
        // The choice starts the edit and sets the key at once; unlike the text editors, the box
        // does not wait until it is left.
        QCOMPARE(cases->state(), DatasetState::Edit);
        QCOMPARE(cases->value("Код_болезни").toInt(), targetKey.toInt());
        QCoreApplication::processEvents();
        QCOMPARE(box->currentText(), nameOf(targetKey));
        cases->post();
        QCOMPARE(m_db->scalar("SELECT Код_болезни FROM T WHERE Код_записи=10").toInt(), targetKey.toInt());
        // A key with no list row shows nothing.
        cases->edit();
        // No diagnosis has this key. The box has to show an empty choice and not keep the name of
        // the row before, which would be untrue.
        cases->setValue("Код_болезни", 99);
        QCoreApplication::processEvents();
        QCOMPARE(box->currentIndex(), -1);
        QCOMPARE(box->currentText(), QString());
        cases->cancel();
        QCoreApplication::processEvents();
        QCOMPARE(box->currentText(), nameOf(targetKey));
    }

    void lookupOnReadOnlyKeepsValue()
    {
        fillSmall();
        Linked caseData(query("ADOQuery1", "SELECT DISTINCT Код_записи, Код_болезни FROM T"), "DataSource2");
        Linked listData(table("ADOTable2", "diagnoz"), "DataSource3");
        auto &[cases, caseSrc] = caseData;
        auto &[diagnoses, listSrc] = listData;
        Form form;
        auto *box = form.lookup(&caseSrc, &listSrc);
        showActive(form);
        box->updateNow();
        const QString shown = box->currentText();
        QVERIFY(!shown.isEmpty());
        box->setFocus();
        key(Qt::Key_Down); // the keyboard's choice of the next item
        QCOMPARE(takeErrors(), QStringList{"ADOQuery1: Набор данных открыт только для чтения"});
        // The box has already moved to the other entry when the dataset refuses. The turn of the
        // loop brings it back to the value of the row.
        QCoreApplication::processEvents();
        QCOMPARE(box->currentText(), shown);
    }

    // ---- every control together

    void controlsEmptyWithoutOpenDataset_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("closed") << "close";
        QTest::newRow("dataset taken away") << "unset";
        QTest::newRow("dataset destroyed") << "destroy";
        QTest::newRow("source destroyed") << "nosource";
    }
    void controlsEmptyWithoutOpenDataset()
    {
        QFETCH(QString, how);
        fillSmall();
        auto ds = table("ADOTable1", "T");
        auto list = table("ADOTable2", "diagnoz");
        // Held by pointer so that the last data row can destroy the source while the controls and
        // the dataset live on.
        auto src = std::make_unique<DataSource>("DataSource1");
        DataSource listSrc("DataSource3");
        src->setDataset(ds.get());
        listSrc.setDataset(list.get());
        ds->open();
        list->open();
        Form form;
        auto *grid = form.grid(src.get());
        auto *edit = form.edit(src.get(), "ФИО_больного");
        auto *memo = form.memo(src.get(), "обстоятельства_отравления");
        auto *box = form.lookup(src.get(), &listSrc);
        auto *nav = form.navigator(src.get());
        form.show();
        QCoreApplication::processEvents();
        QVERIFY(grid->model()->rowCount() > 0);
        QVERIFY(!edit->text().isEmpty());
        QVERIFY(!memo->toPlainText().isEmpty());
        QVERIFY(!box->currentText().isEmpty());
        QVERIFY(states(*nav).contains(u'1'));

        // Four ways to lose the data: the dataset closes, is taken from the source, is destroyed,
        // or the source itself is destroyed. After each, the controls have to be empty without
        // touching what is gone.
        if (how == "close")
            ds->close();
        else if (how == "unset")
            src->setDataset(nullptr);
        else if (how == "destroy")
            ds.reset();
        else
            src.reset();
        QCoreApplication::processEvents();
        QCOMPARE(grid->model()->rowCount(), 0);
        QCOMPARE(grid->model()->columnCount(), 0);
        QVERIFY(!grid->currentIndex().isValid());
        QCOMPARE(edit->text(), QString());
        QCOMPARE(memo->toPlainText(), QString());
        QCOMPARE(box->currentText(), QString());
        QCOMPARE(states(*nav), QString("0000000000"));
        // Typing into an unbound editor changes nothing.
        edit->setFocus();
        // Sent to the editor itself and not to the focused widget, as this case does not wait for
        // the window to become active.
        QTest::keyClicks(edit, "x");
        QCoreApplication::processEvents();
        QCOMPARE(edit->text(), QString());
    }

    void walkingManyRowsCoalesces()
    {
        const int rows = 20000;
        auto data = diagnosisRows(rows);
        auto &[ds, src] = data;
        Form form;
        auto *grid = form.grid(&src);
        auto *edit = form.edit(&src, "Название");
        auto *nav = form.navigator(&src);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCoreApplication::processEvents();
        QCOMPARE(states(*nav), QString("0011111001"));

        QSignalSpy resets(grid->model(), &QAbstractItemModel::modelReset);
        QSignalSpy marks(grid->model(), &QAbstractItemModel::headerDataChanged);
        QSignalSpy moves(grid->selectionModel(), &QItemSelectionModel::currentChanged);
        QSignalSpy texts(edit, &QLineEdit::textChanged);
        EnabledChanges first(nav->button(Button::First));
        EnabledChanges next(nav->button(Button::Next));
        // Of the 20000 steps the first 19999 move and the last one finds no row, which sets eof().
        // Until the event loop runs, the controls may not react to any of them; repainting for
        // each step would make long walks slow.
        for (int i = 0; i < rows; ++i)
            ds->next();
        QVERIFY(ds->eof());
        QCOMPARE(resets.count(), 0);
        QCOMPARE(first.count + next.count, 0);
        QCOMPARE(moves.count(), 0);
        QCOMPARE(texts.count(), 0);

        QCoreApplication::processEvents();
        QCOMPARE(resets.count(), 0);
        QCOMPARE(grid->currentIndex().row(), rows - 1);
        QCOMPARE(grid->datasetModel()->markerRow(), rows - 1);
        // At most two changes of the row header: one to take the marker off row 0 and one to put
        // it on the last row.
        QVERIFY(marks.count() <= 2);
        QCOMPARE(moves.count(), 1);
        QCOMPARE(edit->text(), ds->displayText(QString("Название")));
        QCOMPARE(texts.count(), 1);
        QCOMPARE(states(*nav), QString("1100111001"));
        // First goes from off to on and Next from on to off, once each, though thousands of rows
        // lay between.
        QCOMPARE(first.count, 1);
        QCOMPARE(next.count, 1);
    }

    // ---- moves told once a turn

    // What a burst of moves in one turn leaves every control showing: the
    // row the last move made current, whether asked for at once (updateNow,
    // no event loop) or once the event loop has run one turn. Steps: a row
    // to move to, or Next / Prior / First / Last.
    void controlsEndOnLastMoveOfBurst_data()
    {
        QTest::addColumn<QList<int>>("steps");
        QTest::addColumn<bool>("asked");
        const QList<int> walk(12, NextStep);
        // On 45 rows the bursts end on row 3, on 0, on 12, on 44 after 48 steps of which the last
        // four find no row, on 42 and on 0. Each is run twice, once asked with updateNow() and
        // once through the event loop.
        const QList<std::pair<const char *, QList<int>>> bursts = {
            {"one move", {3}},
            {"there and back", {7, 0}},
            {"a walk", walk},
            {"a walk past the end", walk + walk + walk + walk},
            {"last, then back", {LastStep, PriorStep, PriorStep}},
            {"a walk, then first", {NextStep, NextStep, 40, FirstStep}},
        };
        for (const auto &[name, steps] : bursts) {
            QTest::addRow("%s, asked", name) << steps << true;
            QTest::addRow("%s, event loop", name) << steps << false;
        }
    }
    void controlsEndOnLastMoveOfBurst()
    {
        QFETCH(QList<int>, steps);
        QFETCH(bool, asked);
        auto data = diagnosisRows(45);
        auto &[ds, src] = data;
        Form form;
        auto *grid = form.grid(&src);
        auto *edit = form.edit(&src, "Название");
        auto *memo = form.memo(&src, "Название");
        auto *nav = form.navigator(&src);
        showSettled(form);
        QCOMPARE(edit->text(), QString("Диагноз 1"));
        takeSteps(*ds, steps);
        const int row = ds->currentIndex();
        const QString text = ds->displayText(QString("Название"));
        // The expected states are worked out from the dataset's ends: after the walk past the end
        // bof() is false and eof() true, which gives "11", "00" and "111001" for the buttons of a
        // table that is being browsed.
        const QString buttons = QString(ds->bof() ? "00" : "11") + (ds->eof() ? "00" : "11") + "111001";
        if (asked) {
            edit->updateNow();
            memo->updateNow();
            grid->updateNow();
            nav->updateNow();
        } else {
            QCoreApplication::processEvents();
        }
        QCOMPARE(edit->text(), text);
        QCOMPARE(memo->toPlainText(), text);
        QCOMPARE(grid->currentIndex().row(), row);
        QCOMPARE(grid->datasetModel()->markerRow(), row);
        QCOMPARE(states(*nav), buttons);
        // Nothing stays due: the next turn changes none of it.
        QCoreApplication::processEvents();
        QCOMPARE(edit->text(), text);
        QCOMPARE(grid->currentIndex().row(), row);
        QVERIFY(!edit->isModified());
    }

    // The moves reach the controls as one: the source tells them once a
    // turn, from where the first move started to where the last one ended,
    // while the details still hear of every move as it happens.
    void sourceTellsMovesOncePerTurn()
    {
        auto data = diagnosisRows(30);
        auto &[ds, src] = data;
        QCoreApplication::processEvents(); // the opening's move told
        QSignalSpy every(&src, &DataSource::currentChanged);
        QSignalSpy told(&src, &DataSource::currentMoved);
        ds->moveTo(5);
        ds->next();
        ds->moveTo(20);
        QCOMPARE(every.count(), 3);
        QCOMPARE(told.count(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(told.count(), 1);
        // The move starts at row 0, where the first of the three began, and ends at 20; rows 5 and
        // 6 are not mentioned. The last value is true for the bursts that ended further down and
        // false for the one that ended higher up.
        QCOMPARE(told[0], QVariantList({0, 20, true}));
        // Asked for before the turn: told then, and the turn has nothing left.
        ds->prior();
        ds->prior();
        // Two steps back from 20 are told at once as one move to 18. The starting point is where
        // the last telling ended, so the next one begins at 18.
        src.tellMoves();
        QCOMPARE(told.count(), 2);
        QCOMPARE(told[1], QVariantList({20, 18, false}));
        QCoreApplication::processEvents();
        QCOMPARE(told.count(), 2);
        // A move after the ask waits for the turn again.
        ds->next();
        QCOMPARE(told.count(), 2);
        QCoreApplication::processEvents();
        QCOMPARE(told.count(), 3);
        QCOMPARE(told[2], QVariantList({18, 19, true}));
        QCOMPARE(every.count(), 6);
    }

    // Typed text is handed over before the dataset moves, whatever comes
    // after in the same turn: the first row keeps it, the editor ends on the
    // last row, and a key after the burst lands on that row's text.
    void typedTextSurvivesMoveBurst_data()
    {
        QTest::addColumn<QList<int>>("steps");
        QTest::newRow("next") << QList<int>{NextStep};
        QTest::newRow("a walk to the end") << QList<int>{NextStep, NextStep, NextStep, NextStep};
        QTest::newRow("away and back") << QList<int>{LastStep, FirstStep};
        QTest::newRow("to a row and on") << QList<int>{2, PriorStep};
    }
    void typedTextSurvivesMoveBurst()
    {
        QFETCH(QList<int>, steps);
        auto data = caseRows();
        auto &[ds, src] = data;
        Form form;
        auto *edit = form.edit(&src, "ФИО_больного");
        auto *grid = form.grid(&src);
        showSettled(form);
        const int typedKey = ds->value("Код_записи").toInt();
        edit->setFocus();
        edit->selectAll();
        type("Набрано");
        QCOMPARE(ds->state(), DatasetState::Edit);
        // The first move of the burst takes the text from the editor and posts the row. The later
        // moves must not hand it over again, or it would end up in another row.
        takeSteps(*ds, steps);
        QCOMPARE(takeErrors(), QStringList());
        QCOMPARE(ds->state(), DatasetState::Browse);
        QCOMPARE(
            m_db->scalar(QString("SELECT ФИО_больного FROM T WHERE Код_записи=%1").arg(typedKey)).toString(),
            QString("Набрано"));
        // Moved again once all that is shown, and typed before the event loop
        // ran: the key goes to the row now current.
        QCoreApplication::processEvents();
        // The second burst starts where the first one ended: "next" is now on row 2, while "away
        // and back" is on row 0 again, whose name has become "Набрано".
        takeSteps(*ds, steps);
        const int lastKey = ds->value("Код_записи").toInt();
        const QString stored = ds->displayText(QString("ФИО_больного"));
        // The editor has not yet been told of the moves. The key has to make it catch up first;
        // otherwise the letters would be added to the old row's text and be stored under the new
        // row.
        type("ов");
        QCOMPARE(edit->text(), stored + "ов");
        QCoreApplication::processEvents();
        QCOMPARE(edit->text(), stored + "ов");
        QCOMPARE(grid->currentIndex().row(), ds->currentIndex());
        ds->post();
        QCOMPARE(
            m_db->scalar(QString("SELECT ФИО_больного FROM T WHERE Код_записи=%1").arg(lastKey)).toString(),
            stored + "ов");
    }

    // A burst of moves of a master: the detail's rows are chosen at each
    // move, and its grid and editor end on the detail's current row of the
    // last one.
    void detailControlsFollowMasterBurst()
    {
        fillSmall();
        Linked master(table("ADOTable2", "diagnoz"), "DataSource3");
        auto detail = table("ADOTable1", "T");
        // The detail's field comes first, then the master's: the cases shown are those whose
        // Код_болезни equals the ID of the current diagnosis. The link is set before the detail
        // opens, so it opens with the rows of diagnosis 1.
        detail->setMasterLink(&master.src, "Код_болезни", "ID");
        DataSource detailSource("DataSource1");
        detailSource.setDataset(detail.get());
        detail->open();
        Form form;
        auto *grid = form.grid(&detailSource);
        auto *edit = form.edit(&detailSource, "ФИО_больного");
        showSettled(form);
        QCOMPARE(edit->text(), QString("Иванов"));
        master.ds->next();
        master.ds->next();
        master.ds->prior();
        // Checked before the event loop runs, as the detail has to be right after each move. The
        // three moves end on diagnosis 2, whose one case is Петров; its controls follow in the
        // next turn.
        QCOMPARE(detail->recordCount(), 1);
        QCOMPARE(detail->value("ФИО_больного").toString(), QString("Петров"));
        QCoreApplication::processEvents();
        QCOMPARE(edit->text(), QString("Петров"));
        QCOMPARE(grid->model()->rowCount(), 1);
        QCOMPARE(grid->currentIndex().row(), 0);
        QCOMPARE(grid->model()->index(0, detail->fieldIndex("ФИО_больного")).data().toString(),
                 QString("Петров"));
    }

    // ---- the wait cursor

    // Hooked into the data layer, the wait cursor shows while the database
    // works (opening, posting, refreshing, deleting), and it is gone again
    // afterwards, after a refused post as well.
    void waitCursorWhileTheDatabaseWorks()
    {
        fillSmall();
        GuiWaitCursor::showWhileDataWorks();
        // The hook is global and would stay for the cases that follow. The scope guard takes it
        // out even when a failed check leaves this case early.
        const auto unhook = qScopeGuard([] { WaitCursor::setHook({}); });
        auto ds = table("ADOTable1", "T");
        QList<int> shapes; // the override cursor at each notification, -1 for none
        // Looks at the cursor from inside the dataset's signals, which come while the operation is
        // still running. After the call has returned, the cursor would already be gone.
        auto note = [&] {
            const QCursor *c = QGuiApplication::overrideCursor();
            shapes << (c ? int(c->shape()) : -1);
        };
        connect(ds.get(), &Dataset::activeChanged, this, note);
        connect(ds.get(), &Dataset::stateChanged, this, note);
        connect(ds.get(), &Dataset::rowsReset, this, note);
        connect(ds.get(), &Dataset::rowRemoved, this, note);
        auto check = [&](const char *what, const std::function<void()> &op) {
            shapes.clear();
            op();
            // An operation that sent no signal would leave nothing to check and pass the loop
            // below unseen, so at least one is required.
            QVERIFY2(!shapes.isEmpty(), what);
            for (int shape : std::as_const(shapes))
                QVERIFY2(shape == Qt::WaitCursor, what);
            QVERIFY2(!QGuiApplication::overrideCursor(), what);
        };
        check("open", [&] { ds->open(); });
        ds->edit();
        ds->setValue("ФИО_больного", "Петров-Водкин");
        check("post", [&] { ds->post(); });
        check("refresh", [&] { ds->refresh(); });
        check("delete", [&] { ds->remove(); });

        // The first case has been deleted, so this is the key of the one that took its place, 11.
        // A new row with the same key breaks the table's unique key, and the post is refused by
        // the database.
        const int taken = ds->value("Код_записи").toInt();
        ds->insert();
        ds->setValue("Код_записи", taken);
        QVERIFY_THROWS_EXCEPTION(TbError, ds->post());
        QCOMPARE(ds->state(), DatasetState::Insert);
        // The refused post ends in an exception; the cursor has to be given back on that way out
        // too.
        QVERIFY(!QGuiApplication::overrideCursor());

        // A scope of its own shows it too, nested in the data layer's or not.
        {
            const GuiWaitCursor wait;
            QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
            ds->cancel();
            // The refresh shows and removes a wait cursor of its own inside this scope. The outer
            // one has to remain, so the scopes must be counted or stacked and not simply cleared.
            ds->refresh();
            QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        QVERIFY(!QGuiApplication::overrideCursor());
    }
};

// Creates the QApplication that the widgets need and runs the slots above. The class with Q_OBJECT
// is defined in a source file, so its generated code has to be included after it.
QTEST_MAIN(TestControls)
#include "test_controls.moc"
