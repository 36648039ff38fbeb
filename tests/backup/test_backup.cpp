// «Сервис → Резервная копия базы…» and «Восстановить из копии…» on a real
// database behind the real driver: the copies are read back with SQLite itself.
#include "backupcommands.h"
#include "databasebackup.h"
#include "datamodule2.h"
#include "errors.h"
#include "startup.h"
#include "testdb.h"
#include "tform1.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <memory>
#include <sqlite3.h>

namespace
{
// Answers the modal boxes while a test runs: each box seen is recorded and
// the button of the name in `button` clicked.
class BoxAnswerer : public QObject
{
  public:
    struct Seen {
        QString name, text;
    };
    QList<Seen> seen;
    QString button = QStringLiteral("OKButton");

    BoxAnswerer()
    {
        connect(&m_timer, &QTimer::timeout, this, &BoxAnswerer::poll);
        m_timer.start(10);
    }
    QStringList names() const
    {
        QStringList out;
        for (const Seen &s : seen)
            out << s.name;
        return out;
    }
    QString textOf(const QString &name) const
    {
        for (const Seen &s : seen)
            if (s.name == name)
                return s.text;
        return {};
    }

  private:
    void poll()
    {
        QWidget *w = QApplication::activeModalWidget();
        if (!w)
            return;
        auto *box = qobject_cast<QMessageBox *>(w);
        seen << Seen{w->objectName(), box ? box->text() : QString()};
        QPushButton *b = w->findChild<QPushButton *>(button);
        if (!b)
            b = w->findChild<QPushButton *>(QStringLiteral("OKButton"));
        if (b)
            b->click();
        else
            w->close();
    }
    QTimer m_timer;
};

// Runs SQL on a file with SQLite itself, no driver between.
QStringList sqliteRows(const QString &file, const QString &sql)
{
    sqlite3 *db = nullptr;
    QStringList out;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return {QStringLiteral("cannot open")};
    }
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    else
        out << QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

QByteArray bytes(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString &file, const QByteArray &data)
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

QStringList diagnosesShown(Dataset *ds)
{
    QStringList out;
    const int f = ds->fieldIndex(QStringLiteral("Название"));
    for (int i = 0; i < ds->recordCount(); ++i)
        out << ds->rowValue(i, f).toString();
    return out;
}
} // namespace

// A desk's account on the database (SQLite takes any), given at every login;
// a login refused is not tried again.
Connection::LoginPrompt deskLogin(TestDb &db)
{
    const QString password = TestDb::generatePassword();
    const QString user = db.createRole(QStringLiteral("desk"), password);
    auto tries = std::make_shared<int>(0);
    return [user, password, tries](QString &u, QString &p) {
        u = user;
        p = password;
        return ++*tries < 20;
    };
}

class TestBackup : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDb> m_db;
    std::unique_ptr<TDataModule2> m_dm;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<BackupCommands> m_commands;
    std::unique_ptr<BoxAnswerer> m_boxes;
    QString m_picked; // what the file dialog answers
    int m_picks = 0;

    void start()
    {
        m_db = std::make_unique<TestDb>(TestDb::Fill::Demo);
        m_dm = std::make_unique<TDataModule2>(
            deskLogin(*m_db), [](const QString &m) { qWarning("reported: %s", qPrintable(m)); });
        m_window = std::make_unique<QWidget>();
        m_commands = std::make_unique<BackupCommands>(m_window.get());
        m_picks = 0;
        m_commands->setFilePicker([this](QWidget *, BackupCommands::Purpose, const QString &) {
            ++m_picks;
            return m_picked;
        });
        m_boxes = std::make_unique<BoxAnswerer>();
    }
    QString file() const { return m_db->databaseFile(); }
    QString copyPath(const QString &name) const { return m_db->dir() + u'/' + name; }

    // Adds a diagnosis through the register's own dataset.
    void postDiagnosis(const QString &name)
    {
        Dataset *ds = m_dm->ADOTable2;
        ds->append();
        ds->setValue(QStringLiteral("Название"), name);
        ds->post();
    }
    void backupTo(const QString &path)
    {
        m_picked = path;
        m_commands->backup(m_dm.get());
    }
    // A sound copy of the database as it is now.
    QString goodCopy(const QString &name)
    {
        backupTo(copyPath(name));
        m_boxes->seen.clear();
        return copyPath(name);
    }

  private slots:
    void cleanup()
    {
        m_boxes.reset();
        m_commands.reset();
        m_window.reset();
        m_dm.reset();
        m_db.reset();
    }

    void backupWritesTheDatabaseAsPosted_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("pending");
        QTest::newRow("posted") << "copy.sqlite" << false;
        QTest::newRow("pending in a dataset") << "copy.sqlite" << true;
        QTest::newRow("quote in the name") << "o'neil's copy.sqlite" << false;
        QTest::newRow("quotes and Cyrillic") << "копия ''базы''.db" << true;
    }
    void backupWritesTheDatabaseAsPosted()
    {
        if (TestDb::chosenBackend() == TestDb::Backend::PostgreSQL)
            QSKIP("an SQLite file only");
        QFETCH(QString, name);
        QFETCH(bool, pending);
        start();
        postDiagnosis(QStringLiteral("Отравление после записи"));
        if (pending) {
            m_dm->ADOTable2->append();
            m_dm->ADOTable2->setValue(QStringLiteral("Название"), QStringLiteral("Не записано"));
        }
        const QString target = copyPath(name);
        backupTo(target);

        QCOMPARE(m_boxes->names(), QStringList{QStringLiteral("BackupDoneBox")});
        QCOMPARE(m_boxes->textOf(QStringLiteral("BackupDoneBox")),
                 QStringLiteral("Резервная копия записана: %1, %2.")
                     .arg(target, fileSizeText(QFileInfo(target).size())));
        QVERIFY(QFileInfo(target).size() > 0);
        QCOMPARE(sqliteRows(target, QStringLiteral("PRAGMA integrity_check")),
                 QStringList{QStringLiteral("ok")});
        const QStringList names = sqliteRows(target, QStringLiteral("SELECT Название FROM diagnoz"));
        QVERIFY(names.contains(QStringLiteral("Отравление после записи")));
        QVERIFY(!names.contains(QStringLiteral("Не записано")));
        QCOMPARE(names.size(), m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM diagnoz")).toInt());
        QCOMPARE(sqliteRows(target, QStringLiteral("SELECT COUNT(*) FROM T")).value(0),
                 m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM T")).toString());
        DatabaseBackup::checkCopy(target);
        // The desk's work goes on where it was.
        QCOMPARE(m_dm->ADOTable2->isEditing(), pending);
        if (pending) {
            m_dm->ADOTable2->post();
            QCOMPARE(m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM diagnoz WHERE Название='Не записано'"))
                         .toInt(),
                     1);
        }
        // Nothing of the work is left beside the copy.
        QCOMPARE(QDir(m_db->dir()).entryList({QStringLiteral(".*.??????")}, QDir::Files | QDir::Hidden),
                 QStringList());
    }

    void backupReplacesAnExistingFile()
    {
        if (TestDb::chosenBackend() == TestDb::Backend::PostgreSQL)
            QSKIP("an SQLite file only");
        start();
        const QString target = copyPath(QStringLiteral("old.sqlite"));
        writeBytes(target, "an older copy");
        backupTo(target);
        DatabaseBackup::checkCopy(target);
        QCOMPARE(QDir(m_db->dir()).entryList({QStringLiteral(".*.??????")}, QDir::Files | QDir::Hidden),
                 QStringList());
    }

    void backupRefusesTheDatabaseFileItself()
    {
        if (TestDb::chosenBackend() == TestDb::Backend::PostgreSQL)
            QSKIP("an SQLite file only");
        start();
        const QByteArray before = bytes(file());
        QVERIFY_THROWS_EXCEPTION(TbError, backupTo(file()));
        QVERIFY_THROWS_EXCEPTION(TbError, backupTo(copyPath(QString::fromUtf8("nul\0name", 8))));
        QCOMPARE(bytes(file()), before);
        QVERIFY(m_dm->ADOTable2->isActive());
    }

    void restorePutsTheCopyInPlace()
    {
        if (TestDb::chosenBackend() == TestDb::Backend::PostgreSQL)
            QSKIP("an SQLite file only");
        start();
        const QString copy = goodCopy(QStringLiteral("it's the copy.sqlite"));
        const QStringList inCopy = diagnosesShown(m_dm->ADOTable2);
        postDiagnosis(QStringLiteral("После копии"));
        // An older file kept from a restore before goes.
        writeBytes(DatabaseBackup::beforeRestoreName(file()), "older");

        m_picked = copy;
        m_commands->restore(m_dm.get());

        QCOMPARE(m_boxes->names(),
                 (QStringList{QStringLiteral("RestoreConfirmBox"), QStringLiteral("RestoreDoneBox")}));
        QVERIFY(m_boxes->textOf(QStringLiteral("RestoreDoneBox")).contains(copy));
        for (Dataset *ds : m_dm->datasets())
            QVERIFY2(ds->isActive(), qPrintable(ds->name()));
        QCOMPARE(diagnosesShown(m_dm->ADOTable2), inCopy);
        QCOMPARE(
            m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM diagnoz WHERE Название='После копии'")).toInt(),
            0);
        const QString kept = DatabaseBackup::beforeRestoreName(file());
        QCOMPARE(
            sqliteRows(kept, QStringLiteral("SELECT COUNT(*) FROM diagnoz WHERE Название='После копии'")),
            QStringList{QStringLiteral("1")});
        // The restored database takes the desk's work again.
        postDiagnosis(QStringLiteral("После восстановления"));
        QCOMPARE(
            m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM diagnoz WHERE Название='После восстановления'"))
                .toInt(),
            1);
    }

    void restoreCancelledChangesNothing()
    {
        if (TestDb::chosenBackend() == TestDb::Backend::PostgreSQL)
            QSKIP("an SQLite file only");
        start();
        const QString copy = goodCopy(QStringLiteral("copy.sqlite"));
        postDiagnosis(QStringLiteral("После копии"));
        m_boxes->button = QStringLiteral("CancelButton");
        m_picked = copy;
        m_commands->restore(m_dm.get());
        QCOMPARE(m_boxes->names(), QStringList{QStringLiteral("RestoreConfirmBox")});
        QVERIFY(!QFile::exists(DatabaseBackup::beforeRestoreName(file())));
        QVERIFY(diagnosesShown(m_dm->ADOTable2).contains(QStringLiteral("После копии")));
    }

    void restoreRefusesWhatIsNoCopy_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("says");
        QTest::newRow("damaged") << "damaged"
                                 << "повреждена";
        QTest::newRow("text") << "text"
                              << "не является базой данных";
        QTest::newRow("empty") << "empty"
                               << "нет таблиц базы toxbase";
        QTest::newRow("another program's") << "foreign"
                                           << "нет таблиц базы toxbase";
        QTest::newRow("ours less a table") << "lacking"
                                           << "нет таблиц базы toxbase: PDK";
    }
    void restoreRefusesWhatIsNoCopy()
    {
        if (TestDb::chosenBackend() == TestDb::Backend::PostgreSQL)
            QSKIP("an SQLite file only");
        QFETCH(QString, kind);
        QFETCH(QString, says);
        start();
        const QString copy = goodCopy(QStringLiteral("bad 'copy'.sqlite"));
        if (kind == "damaged") {
            const int pageSize = sqliteRows(copy, QStringLiteral("PRAGMA page_size")).value(0).toInt();
            const int page =
                sqliteRows(copy, QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name='T'"))
                    .value(0)
                    .toInt();
            QVERIFY(pageSize > 0 && page > 1);
            QByteArray data = bytes(copy);
            data.replace(qsizetype(page - 1) * pageSize, pageSize, QByteArray(pageSize, 'X'));
            writeBytes(copy, data);
        } else if (kind == "text") {
            writeBytes(copy, "Это не база данных, а письмо.\n");
        } else if (kind == "empty") {
            writeBytes(copy, {});
        } else if (kind == "foreign") {
            QFile::remove(copy);
            sqlite3 *db = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(copy).constData(), &db), SQLITE_OK);
            QCOMPARE(
                sqlite3_exec(db, "CREATE TABLE заметки (id INTEGER PRIMARY KEY)", nullptr, nullptr, nullptr),
                SQLITE_OK);
            sqlite3_close(db);
        } else {
            QCOMPARE(sqliteRows(copy, QStringLiteral("DROP TABLE PDK")), QStringList());
        }
        postDiagnosis(QStringLiteral("После копии"));
        const QByteArray before = bytes(file());

        m_picked = copy;
        try {
            m_commands->restore(m_dm.get());
            QFAIL("restored");
        } catch (const TbError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("не изменён")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(says), qPrintable(e.message()));
        }
        QCOMPARE(m_boxes->names(), QStringList());
        QCOMPARE(bytes(file()), before);
        QVERIFY(!QFile::exists(DatabaseBackup::beforeRestoreName(file())));
        QVERIFY(m_dm->ADOTable2->isActive());
        QVERIFY(diagnosesShown(m_dm->ADOTable2).contains(QStringLiteral("После копии")));
    }

    void restoreRefusedWhileAnotherProgramHoldsTheFile()
    {
        if (TestDb::chosenBackend() == TestDb::Backend::PostgreSQL)
            QSKIP("an SQLite file only");
        start();
        const QString copy = goodCopy(QStringLiteral("copy.sqlite"));
        postDiagnosis(QStringLiteral("После копии"));
        // Another program reading the database keeps its log beside it.
        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(file()).constData(), &other), SQLITE_OK);
        QCOMPARE(sqlite3_exec(other, "SELECT COUNT(*) FROM T", nullptr, nullptr, nullptr), SQLITE_OK);
        m_picked = copy;
        QVERIFY_THROWS_EXCEPTION(TbError, m_commands->restore(m_dm.get()));
        sqlite3_close(other);
        QVERIFY(!QFile::exists(DatabaseBackup::beforeRestoreName(file())));
        QCOMPARE(
            m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM diagnoz WHERE Название='После копии'")).toInt(),
            1);
        QVERIFY(m_dm->ADOTable2->isActive());
    }

    void serverDatabaseIsTheAdministratorsToCopy()
    {
        if (TestDb::chosenBackend() != TestDb::Backend::PostgreSQL)
            QSKIP("a server's database only");
        start();
        m_picked = copyPath(QStringLiteral("copy.sqlite"));
        m_commands->backup(m_dm.get());
        m_commands->restore(m_dm.get());
        QCOMPARE(m_boxes->names(),
                 (QStringList{QStringLiteral("ServerBackupBox"), QStringLiteral("ServerBackupBox")}));
        QVERIFY(m_boxes->textOf(QStringLiteral("ServerBackupBox")).contains(QStringLiteral("pg_dump")));
        QCOMPARE(m_picks, 0);
        QVERIFY(!QFile::exists(m_picked));
        QVERIFY(m_dm->ADOTable2->isActive());
    }

    // The commands are in the main window's «Сервис», under the guard.
    void mainWindowMenu()
    {
        TestDb db(TestDb::Fill::Demo);
        BoxAnswerer boxes;
        Startup startup(deskLogin(db));
        QVERIFY(startup.create());
        TForm1 *form = startup.windows().Form1;
        QVERIFY(form->N15->menuAction()->isVisible());
        QCOMPARE(form->NServiceBackup->text(), QStringLiteral("Резервная копия базы…"));
        QCOMPARE(form->NServiceRestore->text(), QStringLiteral("Восстановить из копии…"));
        QVERIFY(form->N15->actions().contains(form->NServiceBackup));
        QVERIFY(form->N15->actions().contains(form->NServiceRestore));
        auto *commands = form->findChild<BackupCommands *>(QStringLiteral("BackupCommands"));
        QVERIFY(commands);
        const QString target = db.dir() + QStringLiteral("/menu copy.sqlite");
        commands->setFilePicker([&](QWidget *, BackupCommands::Purpose, const QString &) { return target; });
        form->NServiceBackup->trigger();
        if (db.isPostgres()) {
            QCOMPARE(boxes.names(), QStringList{QStringLiteral("ServerBackupBox")});
        } else {
            QCOMPARE(boxes.names(), QStringList{QStringLiteral("BackupDoneBox")});
            DatabaseBackup::checkCopy(target);
            // A failure reaches the error box, not the event loop.
            writeBytes(target, "not a database");
            boxes.seen.clear();
            form->NServiceRestore->trigger();
            QCOMPARE(boxes.names(), QStringList{QStringLiteral("ErrorBox")});
        }
    }
};

QTEST_MAIN(TestBackup)
#include "test_backup.moc"
