// The stock total kept by every stored change of a movement, on the real
// windows: "Ввод" while the item itself is pending, a movement changed with
// the navigator, typed in the grid, moved to another item or deleted, amounts
// no stock can hold, a movement of no item, and a long random run of all of
// them checked against the movements' own sum.
#include "dbedit.h"
#include "dbgrid.h"
#include "dbnavigator.h"
#include "typing.h"
#include "warehousefixture.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <map>

namespace
{
// Total is a column of the item table матсредства; the other three belong to the movement table
// склад, where Link holds the key (Код) of the item a movement counts for.
const QString Total = QStringLiteral("Всего_имеется");
const QString Arrived = QStringLiteral("Прибыло");
const QString Left = QStringLiteral("Убыло");
const QString Link = QStringLiteral("Код_наименования_матсредств");

// Types at the cursor without clearing first, so it suits the amounts of a movement just begun; a
// field that already holds something needs retype().
void typeFocused(QWidget *w, const QString &text)
{
    w->setFocus();
    typeText(w, text);
}

// Replaces what an editor holds by `text`, typed.
void retype(QLineEdit *e, const QString &text)
{
    // Ctrl+A selects the old content, so the first typed character replaces it. An empty text
    // sends no key at all: the old content then stays, merely selected.
    e->setFocus();
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    typeText(e, text);
}

// False means the button was disabled and nothing was clicked, which lets a caller try another
// button. True says just that the click was sent, not that the dataset took the move or the post,
// so callers check the outcome themselves.
bool clickNavigator(DBNavigator *nav, DBNavigator::Button b)
{
    nav->updateNow();
    if (!nav->button(b)->isEnabled())
        return false;
    QTest::mouseClick(nav->button(b), Qt::LeftButton);
    return true;
}

// A number as the desk types it.
QString typed(double v)
{
    // 17 significant digits bring any double back unchanged, and 'g' drops trailing zeros. With a
    // decimal comma in the locale, -249.25 becomes "-249,25"; no group separators are added.
    QString s = QString::number(v, 'g', 17);
    return s.replace(u'.', QLocale().decimalPoint());
}

// typeCell() sends its keys to QApplication::focusWidget(), which needs an active window. A failed
// QVERIFY here marks the test as failed but returns from this helper alone, so the calling test
// goes on.
void showActive(QWidget *w)
{
    w->show();
    w->raise();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
}

// Answers the next delete confirmation with OK once it is up.
void confirmNextDelete(QObject *owner)
{
    // Has to be called before the delete is triggered: a modal box keeps the caller waiting in its
    // own event loop, and a timer still fires there. The timer runs until it has answered a box,
    // so arm it only when a delete follows.
    auto *timer = new QTimer(owner);
    timer->setInterval(2);
    QObject::connect(timer, &QTimer::timeout, owner, [timer] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box || box->objectName() != "ConfirmBox" || !box->isVisible())
                continue;
            // Stopped before the click, since the click may run further events and the timer must
            // not answer a second time.
            timer->stop();
            timer->deleteLater();
            for (QAbstractButton *b : box->buttons())
                if (b->text() == "OK")
                    b->click();
            return;
        }
    });
    timer->start();
}

// A closed editor can linger as a hidden child of the viewport until its deferred deletion, hence
// the test for visibility. Returns null when no cell is open.
QLineEdit *cellEditor(DBGrid *grid)
{
    for (QLineEdit *e : grid->viewport()->findChildren<QLineEdit *>())
        if (e->isVisible())
            return e;
    return nullptr;
}

// Types `text` into a cell of the grid's row and hands it over with Enter.
void typeCell(DBGrid *grid, int row, int column, const QString &text)
{
    // The steps depend on each other: the cell must be scrolled into view before visualRect()
    // gives a point inside the viewport, and the click makes the cell current before any key
    // arrives.
    grid->updateNow();
    const QModelIndex idx = grid->model()->index(row, column);
    grid->scrollTo(idx);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(idx).center());
    grid->setFocus();
    // A cell still open from before is typed over.
    if (QLineEdit *open = cellEditor(grid)) {
        open->setFocus();
        QTest::keyClick(open, Qt::Key_A, Qt::ControlModifier);
    }
    // The focus widget is asked for again at every key, because the first character may go to the
    // grid and open an editor that takes the focus; of "23", the 2 opens the cell and the 3
    // belongs in its editor. For Latin letters and digits Qt's key code equals the upper-case
    // character code.
    for (QChar c : text) {
        const auto code = Qt::Key(c.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Press, QApplication::focusWidget(), code, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, QApplication::focusWidget(), code, QString(c), Qt::NoModifier);
    }
    // Enter hands the value to the dataset, not to the database: the row stays in Edit until it is
    // left or posted. With an empty text there may be no editor, and then no Enter is sent.
    if (QLineEdit *ed = cellEditor(grid))
        QTest::keyClick(ed, Qt::Key_Return);
}

// The items' stored totals and what their movements add up to, read by SQL.
struct Ledger {
    // Both maps are keyed by the item's Код. An item without movements has no entry in `moved`, so
    // readers must take a missing key as 0; movements linked to no item are gathered under -1.
    std::map<qlonglong, double> stored, moved;
};

// On a connection of the test's own.
Ledger readLedger(QSqlDatabase db)
{
    // Reads both tables by plain SQL, past the program's datasets, so the result is what the
    // database holds and not what a window shows. A failing query ends the whole run through
    // qFatal, as no check could mean anything after it.
    Ledger l;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec("SELECT Код, COALESCE(Всего_имеется, 0) FROM матсредства"))
        qFatal("%s", qPrintable(q.lastError().text()));
    while (q.next())
        l.stored[q.value(0).toLongLong()] = q.value(1).toDouble();
    if (!q.exec("SELECT Код_наименования_матсредств, Прибыло, Убыло FROM склад"))
        qFatal("%s", qPrintable(q.lastError().text()));
    while (q.next()) {
        // A missing amount counts as 0: 10 in with no departure adds 10, 10 in and 3 out adds 7.
        const double a = q.isNull(1) ? 0 : q.value(1).toDouble();
        const double d = q.isNull(2) ? 0 : q.value(2).toDouble();
        l.moved[q.isNull(0) ? -1 : q.value(0).toLongLong()] += a - d;
    }
    // Ends the statement at once, since the caller may keep the connection open while the program
    // goes on writing to the same database.
    q.finish();
    return l;
}

// Opens and closes a connection for a single reading. The random run reads after every step and so
// keeps one connection for the other overload.
Ledger readLedger(const TestDb &db)
{
    TestConnection c(db);
    return readLedger(c.db());
}
} // namespace

// Each test builds its own fixture in `f`, drives the real windows through it, and compares three
// views of a total: the stored column, the movements' sum and the value the item dataset shows.
class TestLedger : public QObject
{
    Q_OBJECT

    std::unique_ptr<WarehouseFixture> f;

    // Fetched through `f` on every call, because the fixture is replaced from test to test and a
    // kept pointer would dangle. The movements shown are those of the current item, so moving
    // items() changes what moves() holds.
    Dataset *moves() const { return f->dm()->ADOTable6; }
    Dataset *items() const { return f->dm()->ADOQuery3; }
    // The field's index also serves as the column number in typeCell(), which holds as long as the
    // grid shows the fields in the dataset's order.
    int column(const QString &field) const { return moves()->fieldIndex(field); }

    // Form19's usual entry: insert, the amounts typed, "Ввод".
    void enter(const QString &arrived, const QString &left)
    {
        // An empty argument leaves its field untouched, so the amount stays missing instead of
        // becoming 0. Nothing is checked after the click: a caller looks for either no errors or
        // the expected refusal.
        TForm19 *w = f->form19;
        showActive(w);
        QVERIFY(clickNavigator(w->DBNavigator, DBNavigator::Button::Insert));
        if (!arrived.isEmpty())
            typeFocused(w->EditDBEdit, arrived);
        if (!left.isEmpty())
            typeFocused(w->EditDBEdit2, left);
        w->Button1->click();
    }
    // Leaves the movement grid's row with Form15's navigator, which posts
    // it; with no other row to go to, posts it as the grid would on leaving.
    void leaveMovementRow()
    {
        // First and Last are tried in turn, and the direct post() is reached only if both are
        // disabled. It goes through Guard because the callers look for a refusal in f->errors().
        DBNavigator *nav = f->form15->DBNavigator1;
        if (!clickNavigator(nav, DBNavigator::Button::First) &&
            !clickNavigator(nav, DBNavigator::Button::Last))
            Guard::run([this] { moves()->post(); });
    }
    // The collected messages become the failure text. They are not cleared here or between steps,
    // so a test that expects a refusal must clear them before it calls this again.
    void noErrors() { QVERIFY2(f->errors().isEmpty(), qPrintable(f->errors().join('\n'))); }

  private slots:
    // Runs after every test function and every data row. Without it the next make_unique would
    // build a new fixture while the old one still lived, with two databases competing for the
    // process's one data source.
    void cleanup() { f.reset(); }

    // With the item itself in edit or insert, "Ввод" still counts the
    // movement, once.
    void entryWhileTheItemIsPending_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("item navigator's edit") << "edit";
        QTest::newRow("name typed in Form17") << "typed";
        QTest::newRow("new item typed in Form17") << "new";
    }
    void entryWhileTheItemIsPending()
    {
        QFETCH(QString, how);
        // The opening 5 has no movement behind it, so in this test the stored total stays 5 above
        // the movements' sum unless a new item is made.
        f = std::make_unique<WarehouseFixture>(std::vector<ItemRow>{{"Бинт", 5}});
        if (how == "edit") {
            showActive(f->form15);
            QVERIFY(clickNavigator(f->form15->DBNavigator2, DBNavigator::Button::Edit));
            QCOMPARE(items()->state(), DatasetState::Edit);
        } else {
            showActive(f->form17);
            if (how == "new")
                f->form17->Button2->click();
            // The item in hand is renamed, or the new one named, without posting; that leaves it
            // pending when the movement is entered, and it is looked up as "Вата" afterwards.
            retype(f->form17->DBEdit1, "Вата");
            QVERIFY(items()->isEditing());
        }
        enter("10", "3");
        noErrors();
        const QString item = how == "edit" ? "Бинт" : "Вата";
        const qlonglong key = f->itemKey(item);
        // One movement and not two: the item has to be stored first to give the movement a key,
        // and that extra post must not enter the movement again.
        QCOMPARE(f->movements(key), 1);
        // The old item goes 5 + 10 - 3 = 12, the new one 0 + 10 - 3 = 7.
        QCOMPARE(f->total(item).toDouble(), how == "new" ? 7.0 : 12.0);
        // Browse shows that the entry stored the pending item as well. The next line checks that
        // the dataset, too, holds the new total and not the one from before the edit.
        QCOMPARE(items()->state(), DatasetState::Browse);
        QCOMPARE(items()->value(Total).toDouble(), how == "new" ? 7.0 : 12.0);
        QVERIFY(f->form20->isVisible());
        const Ledger l = readLedger(f->db());
        QCOMPARE(l.stored.at(key), l.moved.at(key) + (how == "new" ? 0.0 : 5.0));
    }

    // Every path that stores a change of a movement moves the total by it.
    void everyStoredChangeMovesTheTotal_data()
    {
        // `bandage` and `aspirin` are the totals expected at the end. Only the amounts of the one
        // movement change, so each figure is the opening stock plus what that movement is worth
        // after the step.
        QTest::addColumn<QString>("path");
        QTest::addColumn<double>("bandage");
        QTest::addColumn<double>("aspirin");
        // Бинт starts at 5 with one movement of 10 in and 3 out (total 12);
        // Аспирин at 0 with none.
        QTest::newRow("Form19: edit, next") << "navigator" << 23.0 << 0.0;
        // The new arrival replaces the old 10 and does not add to it: 5 + 23 - 3 = 25. In the next
        // row the departure goes from 3 to 4: 5 + 10 - 4 = 11.
        QTest::newRow("grid: arrival typed, row left") << "grid" << 25.0 << 0.0;
        QTest::newRow("grid: departure typed, Form15 navigator") << "grid-left" << 11.0 << 0.0;
        // The movement's 7 leaves one item and reaches the other: 12 - 7 = 5 and 0 + 7 = 7.
        QTest::newRow("grid: another item's key") << "link" << 5.0 << 7.0;
        QTest::newRow("Form19: deleted") << "delete" << 5.0 << 0.0;
        QTest::newRow("grid: Ctrl+Delete") << "grid-delete" << 5.0 << 0.0;
    }
    void everyStoredChangeMovesTheTotal()
    {
        QFETCH(QString, path);
        QFETCH(double, bandage);
        QFETCH(double, aspirin);
        f = std::make_unique<WarehouseFixture>(std::vector<ItemRow>{{"Бинт", 5}, {"Аспирин", 0}});
        enter("10", "3");
        noErrors();
        // Confirms the common starting point, and that Бинт was the current item and so received
        // the movement.
        QCOMPARE(f->total("Бинт").toDouble(), 12.0);
        const qlonglong aspirinKey = f->itemKey("Аспирин");
        TForm19 *w = f->form19;
        DBGrid *grid = f->form15->DBGrid1;
        if (path == "navigator") {
            showActive(w);
            QVERIFY(clickNavigator(w->DBNavigator, DBNavigator::Button::Edit));
            retype(w->EditDBEdit, "21");
            // No Post is clicked: leaving the row is what has to store the edit and move the
            // total.
            QVERIFY(clickNavigator(w->DBNavigator, DBNavigator::Button::Next));
        } else if (path == "grid" || path == "grid-left" || path == "link") {
            showActive(f->form15);
            if (path == "grid")
                typeCell(grid, 0, column(Arrived), "23");
            else if (path == "grid-left")
                typeCell(grid, 0, column(Left), "4");
            else
                typeCell(grid, 0, column(Link), QString::number(aspirinKey));
            // Makes sure the typed cell is still pending, so that the navigator click below is
            // what stores it.
            QCOMPARE(moves()->state(), DatasetState::Edit);
            QVERIFY(clickNavigator(f->form15->DBNavigator1, DBNavigator::Button::First));
        } else if (path == "delete") {
            showActive(w);
            confirmNextDelete(this);
            QVERIFY(clickNavigator(w->DBNavigator, DBNavigator::Button::Delete));
        } else {
            showActive(f->form15);
            grid->updateNow();
            // Makes a cell of the row current first, so that Ctrl+Delete has a movement to act on.
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                              grid->visualRect(grid->model()->index(0, 1)).center());
            confirmNextDelete(this);
            QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
        }
        QTRY_COMPARE(moves()->state(), DatasetState::Browse);
        noErrors();
        QCOMPARE(f->total("Бинт").toDouble(), bandage);
        QCOMPARE(f->total("Аспирин").toDouble(), aspirin);
        Ledger l = readLedger(f->db());
        // The 5 is the opening stock. operator[] gives 0 for an item with no movements left, as
        // after a delete, where at() would throw.
        QCOMPARE(l.moved[f->itemKey("Бинт")] + 5, bandage);
        QCOMPARE(l.moved[aspirinKey], aspirin);
        // The item grid shows the stored total.
        items()->first();
        // The items come in order of name here, Аспирин before Бинт.
        QCOMPARE(items()->value(Total).toDouble(), aspirin);
        items()->next();
        QCOMPARE(items()->value(Total).toDouble(), bandage);
    }

    // A total typed by hand is a correction: nothing recounts it.
    void typedTotalStays()
    {
        f = std::make_unique<WarehouseFixture>(std::vector<ItemRow>{{"Бинт", 5}});
        enter("10", "3");
        showActive(f->form15);
        typeCell(f->form15->DBGrid2, 0, items()->fieldIndex(Total), "100");
        QVERIFY(clickNavigator(f->form15->DBNavigator2, DBNavigator::Button::Post));
        noErrors();
        // Posting the item must not bring back the 12 that the opening stock and the movement
        // give.
        QCOMPARE(f->total("Бинт").toDouble(), 100.0);
        // A movement after it counts on top of the correction.
        enter("1", "");
        noErrors();
        // 100 + 1: the movement adds its own change to the stored total. A recount would have
        // given 5 + 7 + 1 = 13.
        QCOMPARE(f->total("Бинт").toDouble(), 101.0);
        // A correction still being typed when a movement goes in is the
        // total the desk means: it is stored as typed.
        showActive(f->form15);
        typeCell(f->form15->DBGrid2, 0, items()->fieldIndex(Total), "50");
        QCOMPARE(items()->state(), DatasetState::Edit);
        enter("2", "");
        noErrors();
        // The third movement is stored although it leaves the total at 50, not 52: the typed
        // figure is taken to include it already.
        QCOMPARE(f->movements(f->itemKey("Бинт")), 3);
        QCOMPARE(f->total("Бинт").toDouble(), 50.0);
        QCOMPARE(items()->value(Total).toDouble(), 50.0);
    }

    // Amounts no stock can hold are refused, and nothing is stored.
    void amountsBeyondAStockAreRefused_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("arrived");
        QTest::addColumn<QString>("left");
        // Both amounts are finite, but 1e308 - (-1e308) = 2e308 is beyond the largest double
        // (about 1.8e308) and becomes infinity.
        QTest::newRow("entry: to infinity") << "entry"
                                            << "1e308"
                                            << "-1e308";
        QTest::newRow("entry: to NaN") << "entry"
                                       << "-1e308"
                                       << "1e308";
        // 10^13 is exact in a double and overflows nothing, so this row needs a limit on the
        // amount itself; a test for finite numbers would let it through.
        QTest::newRow("entry: 10^13") << "entry"
                                      << "10000000000000"
                                      << "";
        QTest::newRow("entry: -10^13 out") << "entry"
                                           << ""
                                           << "-10000000000000";
        QTest::newRow("grid: 1e308") << "grid"
                                     << "1e308"
                                     << "";
    }
    void amountsBeyondAStockAreRefused()
    {
        QFETCH(QString, path);
        QFETCH(QString, arrived);
        QFETCH(QString, left);
        f = std::make_unique<WarehouseFixture>(std::vector<ItemRow>{{"Бинт", 5}});
        const qlonglong key = f->itemKey("Бинт");
        if (path == "entry") {
            enter(arrived, left);
            // A refused entry leaves no row behind but stays in Insert with the window open, so
            // the desk can correct what it typed. That is why the end of the test can post the
            // same movement.
            QCOMPARE(f->movements(key), 0);
            QCOMPARE(moves()->state(), DatasetState::Insert);
            QVERIFY(f->form19->isVisible());
        } else {
            // The second, empty movement gives the navigator's Last another row to go to. The
            // total is set to 6 by hand, 5 + 1, because these rows are written without the
            // program's own counting.
            f->addMovement(key, 1, 0);
            f->addMovement(key, 0, 0);
            f->db().exec("UPDATE матсредства SET Всего_имеется = 6");
            f->start();
            showActive(f->form15);
            typeCell(f->form15->DBGrid1, 0, column(Arrived), arrived);
            QVERIFY(clickNavigator(f->form15->DBNavigator1, DBNavigator::Button::Last));
            QCOMPARE(f->db().scalar("SELECT MAX(Прибыло) FROM склад").toDouble(), 1.0);
            QCOMPARE(moves()->state(), DatasetState::Edit);
        }
        QCOMPARE(f->errors().size(), 1);
        QVERIFY2(f->errors().first().contains("не является допустимым количеством"),
                 qPrintable(f->errors().first()));
        QVERIFY(!f->form20->isVisible());
        // SQLite stores a NaN as NULL, so a null total would be the trace of one that got through.
        const QVariant total = f->total("Бинт");
        QVERIFY(!total.isNull());
        QCOMPARE(total.toDouble(), path == "entry" ? 5.0 : 6.0);
        // Corrected, the same movement goes in.
        moves()->setValue(Arrived, 2);
        moves()->setValue(Left, QVariant());
        moves()->post();
        // Both paths end at 7: the entry adds 5 + 2, and the grid changes an arrival of 1 into 2,
        // so 6 - 1 + 2.
        QCOMPARE(f->total("Бинт").toDouble(), 7.0);
    }

    // An infinite or not-a-number total is never stored, typed or summed.
    void totalStaysFinite()
    {
        f = std::make_unique<WarehouseFixture>(std::vector<ItemRow>{{"Бинт", 6}});
        const qlonglong key = f->itemKey("Бинт");
        f->addMovement(key, 1, 0);
        f->start();
        items()->edit();
        // setValue() itself must throw, before any post, so such a value never even reaches the
        // pending record.
        for (const double v : {qInf(), -qInf(), qQNaN()})
            QVERIFY_THROWS_EXCEPTION(DatasetError, items()->setValue(Total, v));
        items()->cancel();
        moves()->edit();
        QVERIFY_THROWS_EXCEPTION(DatasetError, moves()->setValue(Arrived, qQNaN()));
        moves()->cancel();
        QCOMPARE(f->total("Бинт").toDouble(), 6.0);
        // A total beyond any stock, stored by another program, takes no
        // movement, and none is taken back from it.
        f->db().exec("UPDATE матсредства SET Всего_имеется = 1e308");
        // 1e308 is finite, but 1e308 + 1 is the same double again: the movement would be stored
        // and the total would not show it. So the entry has to be refused.
        enter("1", "");
        QCOMPARE(f->errors().size(), 1);
        QVERIFY2(f->errors().first().contains("не является допустимым числом"),
                 qPrintable(f->errors().first()));
        QCOMPARE(f->movements(key), 1);
        // The refused insert is still pending and its message still collected; both must go before
        // the delete is tried, as exactly one error is expected again.
        moves()->cancel();
        f->errors().clear();
        showActive(f->form19);
        confirmNextDelete(this);
        QVERIFY(clickNavigator(f->form19->DBNavigator, DBNavigator::Button::Delete));
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(f->errors().size(), 1);
        // The refused delete must leave the movement both in the table and in the dataset, along
        // with the untouched total.
        QCOMPARE(f->movements(key), 1);
        QCOMPARE(moves()->recordCount(), 1);
        QCOMPARE(f->total("Бинт").toDouble(), 1e308);
    }

    // With no item there is nothing a movement could belong to.
    void movementOfNoItemIsRefused()
    {
        f = std::make_unique<WarehouseFixture>();
        showActive(f->form15);
        f->form15->Button4->click();
        QVERIFY(f->form19->isVisible());
        typeFocused(f->form19->EditDBEdit, "10");
        f->form19->Button1->click();
        QCOMPARE(f->errors().size(), 1);
        QVERIFY2(f->errors().first().contains("не относится ни к одному материальному средству"),
                 qPrintable(f->errors().first()));
        // Counts the whole table and not one item's movements, since a stray row would have no
        // item to be found under.
        QCOMPARE(f->db().scalar("SELECT COUNT(*) FROM склад").toInt(), 0);
        QVERIFY(!f->form20->isVisible());
        QVERIFY(f->form19->isVisible());
    }

    // Thousands of changes along every path, each total checked against the
    // sum of its item's movements after every step.
    void randomChangesKeepTheLedger()
    {
        // A failure message names the seed; setting it in this variable repeats the same draws.
        // Without it every run takes a new one.
        const QByteArray given = qgetenv("TOXBASE_LEDGER_SEED");
        const quint32 seed = given.isEmpty() ? QRandomGenerator::global()->generate() : given.toUInt();
        // A very small number of steps fails the check at the end, which wants every path taken at
        // least once.
        const int steps = qEnvironmentVariableIsSet("TOXBASE_LEDGER_STEPS")
                              ? qEnvironmentVariableIntValue("TOXBASE_LEDGER_STEPS")
                              : 3000;
        QRandomGenerator rng(seed);
        // The items start at 0 or with no total at all, so the stored total must equal the
        // movements' sum from the first step, with no opening stock to allow for.
        f = std::make_unique<WarehouseFixture>(
            std::vector<ItemRow>{{"Аспирин", 0}, {"Бинт", std::nullopt}, {"Вата", 0}, {"Шприц", 0}});
        std::vector<qlonglong> keys;
        for (const char *n : {"Аспирин", "Бинт", "Вата", "Шприц"})
            keys.push_back(f->itemKey(n));
        TestConnection own(f->db());
        TForm19 *w = f->form19;
        TForm15 *hub = f->form15;
        showActive(hub);
        // In quarters, so that sums taken in any order are exact.
        const auto amount = [&] { return double(int(rng.bounded(4001)) - 1000) / 4; };
        // The draw gives -1000 to 3000, divided by 4: amounts from -250 to 750 in steps of 0.25,
        // which a double holds exactly. One in five is left empty.
        const auto amountText = [&] { return rng.bounded(5) == 0 ? QString() : typed(amount()); };
        std::map<QString, int> done;
        QString step;
        for (int i = 0; i < steps; ++i) {
            const QString where = QStringLiteral("seed %1 (TOXBASE_LEDGER_SEED), step %2: ").arg(seed).arg(i);
            // Now and then another item becomes current.
            if (rng.bounded(4) == 0)
                items()->moveTo(int(rng.bounded(quint32(items()->recordCount()))));
            // The limits below are cumulative, so a path's share is the difference to the one
            // before: 25 in 100 for an entry, 7 for a repeated "Ввод", 15 for edit and move, 18,
            // 10, 12, and the last 13 for refusals. A path that needs a movement and finds none
            // skips its step, checks included.
            const int pick = int(rng.bounded(100));
            bool refused = false;
            if (pick < 25) {
                step = "Form19 entry";
                if (rng.bounded(6) == 0) {
                    step += " with the item in edit";
                    clickNavigator(hub->DBNavigator2, DBNavigator::Button::Edit);
                }
                enter(amountText(), amountText());
            } else if (pick < 32) {
                step = "Form19 \"Ввод\" again";
                showActive(w);
                // Clicked without beginning a new insert: whatever is stored, no movement may be
                // counted twice.
                w->Button1->click();
            } else if (pick < 47) {
                if (moves()->isEmpty())
                    continue;
                step = "Form19 edit, move";
                showActive(w);
                // The result is ignored on purpose: a disabled First or Last leaves a current row
                // that serves just as well.
                clickNavigator(w->DBNavigator,
                               rng.bounded(2) ? DBNavigator::Button::Last : DBNavigator::Button::First);
                clickNavigator(w->DBNavigator, DBNavigator::Button::Edit);
                retype(rng.bounded(2) ? w->EditDBEdit : w->EditDBEdit2, amountText());
                // Any move posts; on a lone movement none is left, and the
                // item's own move posts it.
                const bool forward = rng.bounded(2);
                if (!clickNavigator(w->DBNavigator,
                                    forward ? DBNavigator::Button::Next : DBNavigator::Button::Prior) &&
                    !clickNavigator(w->DBNavigator,
                                    forward ? DBNavigator::Button::Prior : DBNavigator::Button::Next))
                    items()->moveTo(items()->currentIndex() == 0 ? 1 : 0);
            } else if (pick < 65) {
                if (moves()->isEmpty())
                    continue;
                step = "grid amount";
                showActive(hub);
                const int row = int(rng.bounded(quint32(moves()->recordCount())));
                typeCell(hub->DBGrid1, row, column(rng.bounded(2) ? Arrived : Left), amountText());
                leaveMovementRow();
            } else if (pick < 75) {
                if (moves()->isEmpty())
                    continue;
                step = "grid link to another item";
                showActive(hub);
                const int row = int(rng.bounded(quint32(moves()->recordCount())));
                // The key drawn may be the item's own, a link to itself that must change nothing.
                typeCell(hub->DBGrid1, row, column(Link),
                         QString::number(keys[rng.bounded(quint32(keys.size()))]));
                leaveMovementRow();
            } else if (pick < 87) {
                if (moves()->isEmpty())
                    continue;
                step = "Form19 delete";
                showActive(w);
                confirmNextDelete(this);
                clickNavigator(w->DBNavigator, DBNavigator::Button::Delete);
                QTRY_VERIFY(!QApplication::activeModalWidget());
            } else {
                step = "refused amount";
                refused = true;
                const QString huge =
                    rng.bounded(2) ? QStringLiteral("1e308") : QStringLiteral("10000000000000");
                if (rng.bounded(2) || moves()->isEmpty()) {
                    // The departure is always huge, with either sign, and the arrival huge or
                    // empty. With huge on both sides the difference is 0, so each amount has to be
                    // judged by itself and not just the result.
                    enter(rng.bounded(2) ? huge : QString(), rng.bounded(2) ? QString("-") + huge : huge);
                } else {
                    showActive(hub);
                    typeCell(hub->DBGrid1, 0, column(Arrived), huge);
                    leaveMovementRow();
                }
            }
            // The label is also the key of the count, so an entry with the item in edit is counted
            // apart from a plain one.
            ++done[step];
            if (refused) {
                QVERIFY2(f->errors().size() == 1, qPrintable(where + step + ": " + f->errors().join('\n')));
                f->errors().clear();
                // The refused movement is still pending; it is dropped here because the checks
                // below demand that no step leaves one.
                if (moves()->isEditing())
                    moves()->cancel();
            }
            QVERIFY2(f->errors().isEmpty(), qPrintable(where + step + ": " + f->errors().join('\n')));
            QVERIFY2(!moves()->isEditing(), qPrintable(where + step + ": left pending"));
            items()->settle();
            const Ledger l = readLedger(own.db());
            QVERIFY2(!l.moved.count(-1), qPrintable(where + step + ": a movement of no item"));
            for (const auto &[key, stored] : l.stored) {
                // An item with no movements must hold exactly 0. A missing total was already read
                // as 0.
                const double moved = l.moved.count(key) ? l.moved.at(key) : 0.0;
                // Quarters add up exactly in any order: nothing may part.
                QVERIFY2(stored == moved, qPrintable(where + step +
                                                     QStringLiteral(": item %1 holds %2, its "
                                                                    "movements add up to %3")
                                                         .arg(key)
                                                         .arg(stored, 0, 'g', 17)
                                                         .arg(moved, 0, 'g', 17)));
            }
            // The item grid shows what is stored.
            if (items()->currentIndex() >= 0)
                QVERIFY2(items()->value(Total).isNull() ? l.stored.at(items()->value("Код").toLongLong()) == 0
                                                        : items()->value(Total).toDouble() ==
                                                              l.stored.at(items()->value("Код").toLongLong()),
                         qPrintable(where + step + ": the item grid shows another total"));
        }
        for (const auto &[name, count] : done)
            qInfo("%s: %d", qPrintable(name), count);
        // Every path was taken.
        QVERIFY2(done.size() >= 8,
                 qPrintable(QStringLiteral("seed %1: only %2 paths").arg(seed).arg(done.size())));
    }
};

// The class with Q_OBJECT is defined in this .cpp, so moc's output has to be included here, after
// the definition.
QTEST_MAIN(TestLedger)
#include "test_ledger.moc"
