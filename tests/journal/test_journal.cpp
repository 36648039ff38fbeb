// The journal of changes on the real database: what the triggers record of
// the program's posts and of other statements, that nothing edits it, the
// upgrade of a database made without it, the start-up question, and the
// windows over it.
#include "datamodulefixture.h"
#include "dbgrid.h"
#include "dbsetup.h"
#include "journal.h"
#include "journalwindow.h"
#include "startup.h"
#include "tform1.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QtTest>
#include <pwd.h>
#include <unistd.h>

namespace
{

// The journal's entries of one row, oldest first, as "field|old|new" with
// null as "∅".
QStringList entriesOf(const TestDb &db, const QString &table, qint64 key)
{
    // The query is declared after the connection and so is destroyed first, leaving no open
    // statement on a connection that has gone.
    TestConnection c(db);
    QSqlQuery q(c.db());
    q.setForwardOnly(true);
    // Callers rely on this order: they count the entries seen so far and take the later ones with
    // mid(), so new entries must come at the end of the list.
    q.prepare(QStringLiteral("SELECT поле, старое_значение, новое_значение FROM журнал_изменений "
                             "WHERE таблица = ? AND ключ = ? ORDER BY Код_записи"));
    q.addBindValue(table);
    q.addBindValue(key);
    // qFatal ends the run, so a failed read cannot pass for a row without entries.
    if (!q.exec())
        qFatal("the journal cannot be read");
    QStringList out;
    // Null gets its own sign because toString() would turn both null and an empty string into the
    // same empty text. A field filled for the first time reads "часть|∅|в/ч 1".
    const auto text = [](const QVariant &v) { return v.isNull() ? QStringLiteral("∅") : v.toString(); };
    while (q.next())
        out << q.value(0).toString() + u'|' + text(q.value(1)) + u'|' + text(q.value(2));
    return out;
}

// Reads the names through journal::users, so the comparisons below check that call along with the
// stored rows. Several changes by one account are expected to give one name.
QStringList usersOf(const TestDb &db)
{
    TestConnection c(db);
    return journal::users(c.db());
}

// Counts the entries of all tables. Tests therefore compare it with a count taken earlier, or use
// it where the journal has just been created.
int journalCount(const TestDb &db)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM журнал_изменений")).toInt();
}

// Who the journal should name for statements of this process: the system
// account on SQLite, the session's role on PostgreSQL.
QString expectedUser(const TestDb &db)
{
    // session_user stays the role that logged in even inside a function that runs with its owner's
    // rights, where current_user would be the owner.
    if (db.isPostgres())
        return db.scalar(QStringLiteral("SELECT session_user")).toString();
    return QString::fromLocal8Bit(getpwuid(geteuid())->pw_name);
}

bool hasJournal(const TestDb &db)
{
    TestConnection c(db);
    return dbsetup::hasJournal(c.db(), QStringLiteral(TOXBASE_SCHEMA_PATH));
}

// Takes the journal out, as a database made before it has none.
void dropJournal(const TestDb &db)
{
    // CASCADE also drops the triggers that call these functions, so they need not be named one by
    // one as on SQLite.
    if (db.isPostgres()) {
        db.exec(QStringLiteral("DROP FUNCTION toxbase_journal() CASCADE"));
        db.exec(QStringLiteral("DROP FUNCTION toxbase_journal_guard() CASCADE"));
    } else {
        QFile f(QStringLiteral(TOXBASE_SCHEMA_PATH));
        if (!f.open(QIODevice::ReadOnly))
            qFatal("no schema");
        const QString schema = QString::fromUtf8(f.readAll());
        // Only the text before the last PostgreSQL marker is searched, so the names collected are
        // those of the SQLite part. If the marker is absent, lastIndexOf gives -1 and left(-1)
        // keeps the whole text.
        const QString sqlite = schema.left(schema.lastIndexOf(QStringLiteral("\n/* begin postgresql")));
        // With MultilineOption "^" matches at the start of each line, and the group takes the name
        // up to the next space: "CREATE TRIGGER abc AFTER" gives "abc". Every trigger declared
        // this way is dropped, so one added to the schema for another purpose would go too.
        const QRegularExpression trigger(QStringLiteral("^CREATE TRIGGER (\\S+)"),
                                         QRegularExpression::MultilineOption);
        for (auto it = trigger.globalMatch(sqlite); it.hasNext();)
            db.exec(QStringLiteral("DROP TRIGGER %1").arg(it.next().captured(1)));
    }
    // The table goes last. SQLite drops a table's own triggers together with it, and a later DROP
    // TRIGGER for one of those would fail.
    db.exec(QStringLiteral("DROP TABLE журнал_изменений"));
}

// Returns the tool's exit code, or -1 if it did not start, did not finish within 60 seconds or
// crashed. In the first two cases *out keeps its former value; otherwise it holds standard output
// followed by standard error.
int runDbtool(const TestDb &db, const QStringList &args, QString *out)
{
    db.activate();
    QProcess p;
    p.start(QStringLiteral(TOXBASE_DBTOOL_PATH),
            QStringList{"--dsn", db.dsn(), "--schema", QStringLiteral(TOXBASE_SCHEMA_PATH)} + args);
    if (!p.waitForFinished(60000))
        return -1;
    *out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Gives one column's text from top to bottom as the window lists it. The columns used below are 3
// for the row's key, 4 for the field and 6 for the new value, in the same order as the CSV header.
QStringList listedColumn(const JournalWindow &w, int column)
{
    QStringList out;
    for (int i = 0; i < w.List->topLevelItemCount(); ++i)
        out << w.List->topLevelItem(i)->text(column);
    return out;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. Each test makes its own database object, and the exact counts and user
// lists expect a journal with no entries left by others.
class TestJournal : public QObject
{
    Q_OBJECT

  private slots:
    // A case entered, two of its fields changed and the case deleted through
    // the register's dataset, as the main window's grid does.
    void postsOfTheProgram()
    {
        DataModuleFixture fx;
        TDataModule2 *dm = fx.open();
        Dataset *ds = dm->ADOTable1;
        QVERIFY(ds->isActive());
        ds->append();
        ds->setValue(QStringLiteral("ФИО_больного"), QStringLiteral("Журналов И. И."));
        ds->setValue(QStringLiteral("часть"), QStringLiteral("в/ч 1"));
        ds->post();
        // The key is read back after post(), because the database assigns it. A null would convert
        // to 0, which the next check rejects.
        const qint64 key = ds->value(QStringLiteral("Код_записи")).toLongLong();
        QVERIFY(key > 0);
        const QStringList inserted = entriesOf(fx.db(), QStringLiteral("T"), key);
        QVERIFY2(inserted.contains(QStringLiteral("ФИО_больного|∅|Журналов И. И.")),
                 qPrintable(inserted.join(u'\n')));
        QVERIFY(inserted.contains(QStringLiteral("часть|∅|в/ч 1")));
        // Section 1 is the old value: "часть|∅|в/ч 1" gives "∅". A new row has no earlier values,
        // so this must hold for each of its entries.
        for (const QString &e : inserted)
            QVERIFY2(e.section(u'|', 1, 1) == QStringLiteral("∅"), qPrintable(e));

        ds->edit();
        ds->setValue(QStringLiteral("часть"), QStringLiteral("в/ч 2"));
        ds->setValue(QStringLiteral("исх_номер"), QStringLiteral("17"));
        ds->post();
        // mid() skips the entries of the insert and leaves those of this edit. The list comparison
        // is exact, so a field that was posted unchanged must not appear, and the order of the two
        // fields counts as well.
        const QStringList edited = entriesOf(fx.db(), QStringLiteral("T"), key).mid(inserted.size());
        QCOMPARE(edited,
                 (QStringList{QStringLiteral("часть|в/ч 1|в/ч 2"), QStringLiteral("исх_номер|∅|17")}));

        ds->remove();
        const QStringList removed =
            entriesOf(fx.db(), QStringLiteral("T"), key).mid(inserted.size() + edited.size());
        QVERIFY2(removed.contains(QStringLiteral("ФИО_больного|Журналов И. И.|∅")),
                 qPrintable(removed.join(u'\n')));
        QVERIFY(removed.contains(QStringLiteral("часть|в/ч 2|∅")));
        QVERIFY(removed.contains(QStringLiteral("исх_номер|17|∅")));
        // Null fields leave no entry. The case was inserted without исх_номер, which was later set
        // to 17, so the deletion records that one field more: n entries on insert give n + 1 on
        // removal.
        QCOMPARE(removed.size(), inserted.size() + 1);
        QCOMPARE(usersOf(fx.db()), QStringList{expectedUser(fx.db())});
    }

    // Statements the program did not build: the free query window's, run
    // on the program's connection, and another program's on its own.
    void statementsFromElsewhere_data()
    {
        QTest::addColumn<bool>("programConnection");
        QTest::newRow("the free query window") << true;
        QTest::newRow("another program") << false;
    }
    void statementsFromElsewhere()
    {
        QFETCH(bool, programConnection);
        DataModuleFixture fx;
        TDataModule2 *dm = fx.open();
        // The difference is what counts here, so the test does not depend on how many entries the
        // journal held when the database was opened.
        const int before = journalCount(fx.db());
        const QString update =
            QStringLiteral("UPDATE diagnoz SET Название = 'Переименовано' WHERE ID IN (1, 2)");
        if (programConnection) {
            QSqlQuery q(dm->ADOConnection1->database());
            QVERIFY2(q.exec(update), qPrintable(q.lastError().text()));
        } else {
            fx.db().exec(update);
        }
        // Two rows with one changed field each make two entries, whichever connection ran the
        // statement.
        QCOMPARE(journalCount(fx.db()), before + 2);
        for (qint64 key : {1, 2}) {
            const QStringList e = entriesOf(fx.db(), QStringLiteral("diagnoz"), key);
            QCOMPARE(e.size(), 1);
            // The old name comes from the demo data, so only the field and the new value are
            // compared.
            QVERIFY2(e[0].startsWith(QStringLiteral("Название|")) &&
                         e[0].endsWith(QStringLiteral("|Переименовано")),
                     qPrintable(e[0]));
        }
        // A statement that changes nothing records nothing.
        fx.db().exec(QStringLiteral("UPDATE diagnoz SET Название = Название"));
        // The UPDATE above touches every row of diagnoz but leaves each value equal to the old
        // one, so the count must stay at before + 2.
        QCOMPARE(journalCount(fx.db()), before + 2);
        QCOMPARE(usersOf(fx.db()), QStringList{expectedUser(fx.db())});
    }

    void journalCannotBeChanged_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("update") << "UPDATE журнал_изменений SET новое_значение = 'подделка'";
        QTest::newRow("delete") << "DELETE FROM журнал_изменений";
        // SQLite has no TRUNCATE statement. On PostgreSQL it does not fire row triggers for
        // DELETE, so it needs a case of its own.
        if (TestDb::chosenBackend() == TestDb::Backend::PostgreSQL)
            QTest::newRow("truncate") << "TRUNCATE журнал_изменений";
    }
    void journalCannotBeChanged()
    {
        QFETCH(QString, sql);
        TestDb db;
        // The journal must hold an entry before the forbidden statement runs. On an empty table
        // UPDATE and DELETE would find no row, and a trigger that works row by row would have
        // nothing to refuse.
        db.exec(QStringLiteral("UPDATE diagnoz SET Название = 'x' WHERE ID = 1"));
        const QStringList before = entriesOf(db, QStringLiteral("diagnoz"), 1);
        QCOMPARE(before.size(), 1);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, db.exec(sql));
        // Being refused is not enough: the entry must also be the same as before, with its old and
        // new values.
        QCOMPARE(entriesOf(db, QStringLiteral("diagnoz"), 1), before);
    }

    // On the server a desk's role reads the journal and writes it only
    // through its changes of the tables, under its own name.
    void deskRoleOnTheServer()
    {
        if (TestDb::chosenBackend() != TestDb::Backend::PostgreSQL)
            QSKIP("roles are the server's");
        TestDb db;
        const QString password = TestDb::generatePassword();
        const QString role = db.createRole(QStringLiteral("desk"), password);
        {
            // The inner block ends the life of the query and the connection handle before
            // removeDatabase is called. Qt warns and breaks queries still in use if a connection
            // is removed while a handle to it exists.
            QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("desk"));
            c.setDatabaseName(db.dsn());
            c.setUserName(role);
            c.setPassword(password);
            QVERIFY2(c.open(), qPrintable(c.lastError().text()));
            QSqlQuery q(c);
            QVERIFY2(q.exec(QStringLiteral("UPDATE diagnoz SET Название = 'с рабочего места' WHERE ID = 3")),
                     qPrintable(q.lastError().text()));
            QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM журнал_изменений")));
            // The role has just caused an entry through its UPDATE, yet the same role may not
            // write one directly.
            QVERIFY(!q.exec(
                QStringLiteral("INSERT INTO журнал_изменений (таблица, ключ, поле) VALUES ('T', 1, 'x')")));
            QVERIFY(!q.exec(QStringLiteral("DELETE FROM журнал_изменений")));
            c.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("desk"));
        QCOMPARE(entriesOf(db, QStringLiteral("diagnoz"), 3).size(), 1);
        // Filtering by the role's name shows that the entry belongs to the desk and not to the
        // owner of the tables or of the trigger function.
        QCOMPARE(
            db.scalar(
                  QStringLiteral("SELECT COUNT(*) FROM журнал_изменений WHERE пользователь = '%1'").arg(role))
                .toInt(),
            1);
    }

    // On the server the desks of a database that gets the journal later may
    // read it, as those granted after.
    void upgradeLetsDesksRead()
    {
        if (TestDb::chosenBackend() != TestDb::Backend::PostgreSQL)
            QSKIP("roles are the server's");
        TestDb db;
        const QString password = TestDb::generatePassword();
        // The role is created before the journal is dropped, so the rights it was given then were
        // for the old table. Those on the new table can come only from the upgrade.
        const QString role = db.createRole(QStringLiteral("desk"), password);
        dropJournal(db);
        {
            TestConnection c(db);
            // A result that is not empty is taken to mean that the journal was added.
            QVERIFY(!dbsetup::upgradeJournal(c.db(), QStringLiteral(TOXBASE_SCHEMA_PATH)).isEmpty());
        }
        db.exec(QStringLiteral("UPDATE diagnoz SET Название = 'после' WHERE ID = 2"));
        {
            QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("desk2"));
            c.setDatabaseName(db.dsn());
            c.setUserName(role);
            c.setPassword(password);
            QVERIFY2(c.open(), qPrintable(c.lastError().text()));
            // The list is read over the desk's own connection, so it fails without the right to
            // read. The name in it is that of the test's main account, which made the change
            // above.
            QCOMPARE(journal::users(c), QStringList{expectedUser(db)});
            c.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("desk2"));
    }

    // A desk granted its rights on a server database made before the
    // journal gets them, for the tables there are.
    void deskRightsWithoutTheJournal()
    {
        if (TestDb::chosenBackend() != TestDb::Backend::PostgreSQL)
            QSKIP("roles are the server's");
        TestDb db;
        // Here the journal goes before the role is created, the reverse of the test above, so the
        // rights are granted while the table does not exist.
        dropJournal(db);
        const QString password = TestDb::generatePassword();
        const QString role = db.createRole(QStringLiteral("desk"), password);
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("desk3"));
        c.setDatabaseName(db.dsn());
        c.setUserName(role);
        c.setPassword(password);
        QVERIFY2(c.open(), qPrintable(c.lastError().text()));
        {
            QSqlQuery q(c);
            QVERIFY2(q.exec(QStringLiteral("SELECT COUNT(*) FROM T")) && q.next(), qPrintable(q.lastError().text()));
            QCOMPARE(q.value(0).toInt(), int(db.scalar(QStringLiteral("SELECT COUNT(*) FROM T")).toInt()));
        }
        c.close();
        // This handle lives in the function's own scope, so it is replaced by an empty one to
        // release the connection before removeDatabase. The query has already ended with its
        // block.
        c = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("desk3"));
    }

    // A database made before the journal gets it from toxbase-dbtool
    // --upgrade, its data kept; a second run changes nothing.
    void upgradeAddsTheJournal()
    {
        TestDb db;
        dropJournal(db);
        QVERIFY(!hasJournal(db));
        // The number of cases is taken before the upgrade and compared after it, to show that the
        // register kept its rows.
        const int cases = db.scalar(QStringLiteral("SELECT COUNT(*) FROM T")).toInt();
        QString out;
        QCOMPARE(runDbtool(db, {QStringLiteral("--upgrade")}, &out), 0);
        QVERIFY2(out.contains(QStringLiteral("журнал изменений добавлен")), qPrintable(out));
        QVERIFY(hasJournal(db));
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), cases);
        // The upgrade does not write entries for rows that were there already; recording starts
        // with the next change.
        QCOMPARE(journalCount(db), 0);
        db.exec(QStringLiteral("UPDATE T SET часть = 'после обновления' WHERE Код_записи = 1"));
        QCOMPARE(entriesOf(db, QStringLiteral("T"), 1).size(), 1);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, db.exec(QStringLiteral("DELETE FROM журнал_изменений")));

        QCOMPARE(runDbtool(db, {QStringLiteral("--upgrade")}, &out), 0);
        QVERIFY2(out.contains(QStringLiteral("уже есть")), qPrintable(out));
        // The one entry made between the two runs must still be there. A second run that created
        // the table anew would leave 0.
        QCOMPARE(journalCount(db), 1);
        db.exec(QStringLiteral("UPDATE T SET часть = 'ещё раз' WHERE Код_записи = 1"));
        // One trigger per change, not two.
        QCOMPARE(entriesOf(db, QStringLiteral("T"), 1).size(), 2);
    }

    // A database without the journal is offered it after login.
    void startupOffersTheJournal_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void startupOffersTheJournal()
    {
        QFETCH(bool, answer);
        TestDb db;
        dropJournal(db);
        QStringList asked;
        // The handler is shared by all Startup objects and holds references to this test's locals,
        // so it is reset below before they go out of scope.
        Startup::setJournalQuestion([&](QWidget *, const QString &text) {
            asked << text;
            return answer;
        });
        {
            Startup startup(dataSourceLogin);
            // Start-up must succeed with either answer: declining the journal does not stop the
            // program from opening.
            QVERIFY(startup.create());
        }
        Startup::setJournalQuestion({});
        // Comparing the whole list checks the wording and also that the question came exactly
        // once.
        QCOMPARE(asked,
                 QStringList{QStringLiteral("В базе данных нет журнала изменений. Добавить его сейчас?")});
        QCOMPARE(hasJournal(db), answer);
    }

    // A desk's role on the server may not create the journal: it is not asked.
    void deskIsNotAsked()
    {
        if (TestDb::chosenBackend() != TestDb::Backend::PostgreSQL)
            QSKIP("roles are the server's");
        TestDb db;
        const QString password = TestDb::generatePassword();
        const QString role = db.createRole(QStringLiteral("desk"), password);
        dropJournal(db);
        int asked = 0;
        // The handler would agree if it were called, so a question asked by mistake would show in
        // the counter.
        Startup::setJournalQuestion([&](QWidget *, const QString &) {
            ++asked;
            return true;
        });
        {
            // Logs in as the desk by filling in both arguments; returning true accepts the login.
            Startup startup([role, password](QString &u, QString &p) {
                u = role;
                p = password;
                return true;
            });
            QVERIFY(startup.create());
        }
        Startup::setJournalQuestion({});
        QCOMPARE(asked, 0);
        QVERIFY(!hasJournal(db));
    }

    // «История записи» in the main window's grid: the current case's changes.
    void rowHistoryOfTheGrid()
    {
        TestDb db;
        // This database has its journal, so a question here would be an error, and qFatal stops
        // the run at once. The return type is written out because the body returns nothing from
        // which bool could be deduced.
        Startup::setJournalQuestion([](QWidget *, const QString &) -> bool { qFatal("asked"); });
        Startup startup(dataSourceLogin);
        QVERIFY(startup.create());
        Startup::setJournalQuestion({});
        TForm1 *form1 = startup.windows().Form1;
        Dataset *ds = form1->DBGrid1->dataSource()->dataset();
        // The test needs other cases besides the current one, as the second UPDATE below changes
        // them to show that their entries stay out of this history.
        QVERIFY(ds->recordCount() > 1);
        ds->moveTo(1);
        const qint64 key = ds->value(QStringLiteral("Код_записи")).toLongLong();
        db.exec(
            QStringLiteral("UPDATE T SET часть = 'история', исх_номер = '5' WHERE Код_записи = %1").arg(key));
        db.exec(QStringLiteral("UPDATE T SET часть = 'ещё' WHERE Код_записи <> %1").arg(key));
        form1->DBGrid1->showRowHistory();
        JournalWindow *shown = nullptr;
        // The grid's call hands back no window here, so it is looked up among the application's
        // top-level widgets by object name. The visibility check passes over hidden ones.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("RowHistoryWindow") && w->isVisible())
                shown = qobject_cast<JournalWindow *>(w);
        QVERIFY(shown);
        // Two fields were changed in one statement, so the same key is listed twice. The newest
        // entry comes first, which puts исх_номер above часть.
        QCOMPARE(listedColumn(*shown, 3), (QStringList{QString::number(key), QString::number(key)}));
        QCOMPARE(listedColumn(*shown, 4),
                 (QStringList{QStringLiteral("исх_номер"), QStringLiteral("часть")}));
        QCOMPARE(listedColumn(*shown, 6), (QStringList{QStringLiteral("5"), QStringLiteral("история")}));
        shown->close();
    }

    // The journal window's filters and its CSV file.
    // A table's newest entries are read back from the newest entry, not
    // sorted from all of the table's (seconds for the register's millions);
    // a row's history goes by the index.
    void readsWithoutSortingTheWholeTable()
    {
        TestDb db;
        if (db.isPostgres())
            QSKIP("the server's planner weighs the rows it counted");
        TestConnection c(db);
        // Asks SQLite how it would run the statement journal::statement builds, with the same
        // bound values and a limit of 10000. Column 3 of EXPLAIN QUERY PLAN holds the readable
        // description of each step. A failure comes back as text starting with "failed", so it is
        // not mistaken for a plan without a sort.
        const auto plan = [&](const journal::Filter &f) {
            const journal::Statement st = journal::statement(f, 10000);
            QSqlQuery q(c.db());
            q.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + st.sql);
            for (const QVariant &v : st.binds)
                q.addBindValue(v);
            if (!q.exec())
                return QStringLiteral("failed: ") + q.lastError().text();
            QStringList rows;
            while (q.next())
                rows << q.value(3).toString();
            return rows.join(u'\n');
        };
        journal::Filter table;
        table.table = QStringLiteral("T");
        const QString whole = plan(table);
        // SQLite reports "USE TEMP B-TREE" when it has to collect and sort rows itself; a plan
        // without it reads them in the wanted order already.
        QVERIFY2(!whole.contains(QStringLiteral("TEMP B-TREE")) && !whole.startsWith(QStringLiteral("failed")),
                 qPrintable(whole));
        journal::Filter row = table;
        row.key = 5;
        const QString one = plan(row);
        // With a key as well as a table the plan must name the index zhurnal_zapis, so that only
        // the entries of that row are visited.
        QVERIFY2(one.contains(QStringLiteral("zhurnal_zapis")), qPrintable(one));
    }

    // An empty string or an invalid date leaves that filter unset. The entry of "поле другого" is
    // stamped 23:59:59 on 2020-05-05, so the period from that day to the same day finds it only if
    // the last day counts in full.
    void journalWindowFilters_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("fields"); // listed, newest first
        QTest::newRow("everything") << QString() << QString() << QDate() << QDate()
                                    << QStringList{"часть", "Название", "поле другого"};
        QTest::newRow("a table") << "diagnoz" << QString() << QDate() << QDate() << QStringList{"Название"};
        QTest::newRow("a user") << QString() << "другой" << QDate() << QDate() << QStringList{"поле другого"};
        QTest::newRow("a period") << QString() << QString() << QDate(2020, 5, 5) << QDate(2020, 5, 5)
                                  << QStringList{"поле другого"};
        QTest::newRow("after it") << QString() << QString() << QDate(2020, 5, 6) << QDate()
                                  << QStringList{"часть", "Название"};
        QTest::newRow("before it") << QString() << QString() << QDate() << QDate(2020, 5, 4) << QStringList();
    }
    void journalWindowFilters()
    {
        QFETCH(QString, table);
        QFETCH(QString, user);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, fields);
        DataModuleFixture fx;
        TDataModule2 *dm = fx.open();
        // Written as any program may: the journal takes new rows, never changes.
        fx.db().exec(
            QStringLiteral("INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, "
                           "новое_значение, пользователь, время) VALUES ('склад', 7, 'поле другого', "
                           "NULL, '1', 'другой', '2020-05-05 23:59:59')"));
        fx.db().exec(QStringLiteral("UPDATE diagnoz SET Название = 'Отравление' WHERE ID = 1"));
        fx.db().exec(QStringLiteral("UPDATE T SET часть = 'в/ч 9' WHERE Код_записи = 1"));
        // The window is made after the entries are written, so the name "другой" is already in the
        // journal when the window looks for users.
        JournalWindow w(dm->ADOConnection1);
        w.show();
        if (!table.isEmpty())
            w.TableCombo->setCurrentIndex(w.TableCombo->findData(table));
        if (!user.isEmpty()) {
            // findData gives -1 for a name that is not in the list. The check also rejects
            // position 0, so the name must follow another item.
            QVERIFY(w.UserCombo->findData(user) > 0);
            w.UserCombo->setCurrentIndex(w.UserCombo->findData(user));
        }
        w.FromCheck->setChecked(from.isValid());
        if (from.isValid())
            w.FromDate->setDate(from);
        w.ToCheck->setChecked(to.isValid());
        if (to.isValid())
            w.ToDate->setDate(to);
        // The filters are set one after another above; this reads the list with all of them in
        // force, whatever the single changes did.
        w.refresh();
        QCOMPARE(listedColumn(w, 4), fields);

        const QString path = fx.db().dir() + QStringLiteral("/журнал.csv");
        // Replaces the question for a file name, so that saving goes to the test's folder without
        // a dialog that would wait for a person.
        w.setSavePathQuestion(
            [&](QWidget *, const QString &, const QString &, const QString &) { return path; });
        w.SaveButtonClick();
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Each line ends in CR LF, so the split leaves an empty piece after the last one, which
        // SkipEmptyParts drops.
        const QStringList lines =
            QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.value(0), QStringLiteral("Время;Пользователь;Таблица;Запись;Поле;Было;Стало"));
        // One header line plus one line per listed entry: three entries make 4 lines, and the
        // period before the entry gives the header alone.
        QCOMPARE(lines.size(), fields.size() + 1);
        // Section 4 is Поле, counted from 0 as in the header. Cutting at each semicolon works
        // because none of the values written above contains one.
        for (int i = 0; i < fields.size(); ++i)
            QCOMPARE(lines[i + 1].section(u';', 4, 4), fields[i]);
    }
};

// Makes a main() that creates the application object the windows need and runs the tests. The moc
// file is included after it because a class with Q_OBJECT is defined in this source file and not
// in a header.
QTEST_MAIN(TestJournal)
#include "test_journal.moc"
