// The data module on the demo database: the opening order, the statements and
// links of its datasets, what a failing login, dataset or database file
// does, and what a typed user name and password can reach.
#include "datamodule2.h"
#include "errors.h"
#include "testdb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

Q_DECLARE_METATYPE(TestDb::Fill)
Q_DECLARE_METATYPE(TestDb::UnusableFile)

class TestDataModule : public QObject
{
    Q_OBJECT

    QStringList m_reports;
    int m_prompts = 0;
    QString m_user, m_password;

    // The desk's account: on PostgreSQL a real role with the desk's rights
    // and a password made for this run; SQLite takes any.
    void deskAccount(TestDb &db)
    {
        m_password = TestDb::generatePassword();
        m_user = db.createRole(QStringLiteral("desk"), m_password);
    }

    std::unique_ptr<TDataModule2> make(int acceptedLogins = 1000)
    {
        m_reports.clear();
        m_prompts = 0;
        return std::make_unique<TDataModule2>(
            [this, acceptedLogins](QString &user, QString &password) {
                ++m_prompts;
                user = m_user;
                password = m_password;
                return m_prompts <= acceptedLogins;
            },
            [this](const QString &m) { m_reports << m; });
    }

    // Replaces the data source's line of `key`.
    static void setEntry(const TestDb &db, const QString &key, const QString &value)
    {
        QFile ini(db.odbcIni());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(ini.readAll());
        ini.close();
        text.replace(QRegularExpression(QStringLiteral("(^|\n)%1=[^\n]*").arg(key)),
                     QStringLiteral("\\1%1=").arg(key) + value);
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(text.toUtf8());
    }

  private slots:
    void opensEveryDatasetOnItsFirstRow()
    {
        TestDb db(TestDb::Fill::Demo);
        deskAccount(db);
        auto dm = make();
        QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join('\n')));
        QCOMPARE(m_prompts, 1);
        for (Dataset *ds : dm->datasets())
            QVERIFY2(ds->isActive(), qPrintable(ds->name()));
        QCOMPARE(dm->ADOConnection1->dataSourceName(), QString("toxbase"));
        QVERIFY(dm->DataSource4->dataset() == nullptr);

        // The register holds the cases of the first diagnosis.
        const int firstId = db.scalar("SELECT MIN(ID) FROM diagnoz").toInt();
        QCOMPARE(dm->ADOTable2->value("ID").toInt(), firstId);
        QCOMPARE(dm->ADOTable1->recordCount(),
                 db.scalar(QString("SELECT COUNT(*) FROM T WHERE Код_болезни=%1").arg(firstId)).toInt());
        QVERIFY(dm->ADOTable1->recordCount() > 0);
        QCOMPARE(dm->ADOTable1->currentIndex(), 0);

        // Statement A: every case that has a poisoning date, none without.
        QCOMPARE(dm->ADOQuery1->sql().size(), 3);
        QCOMPARE(dm->ADOQuery1->recordCount(),
                 db.scalar("SELECT COUNT(*) FROM T WHERE дата_отравления IS NOT NULL").toInt());
        QVERIFY(db.scalar("SELECT COUNT(*) FROM T WHERE дата_отравления IS NULL").toInt() > 0);

        // Statement C: within 2003, the first of January excepted.
        QCOMPARE(dm->ADOQuery4->recordCount(),
                 db.scalar("SELECT COUNT(*) FROM T WHERE дата_отравления > '2003-01-01 00:00:00' "
                           "AND дата_отравления < '2004-01-01 00:00:00'")
                     .toInt());
        QCOMPARE(dm->ADOQuery5->recordCount(), db.scalar("SELECT COUNT(*) FROM акты").toInt());

        // Institutions by name, and the acts of the first of them.
        const QString firstInst =
            db.scalar("SELECT Лечебное_учреждение FROM adres ORDER BY Лечебное_учреждение LIMIT 1")
                .toString();
        QCOMPARE(dm->ADOQuery2->value("Лечебное_учреждение").toString(), firstInst);
        QCOMPARE(dm->ADOTable4->recordCount(),
                 db.scalar(QString("SELECT COUNT(*) FROM акты WHERE Код_части=%1")
                               .arg(dm->ADOQuery2->value("ID").toInt()))
                     .toInt());

        // Air research: every row, ordered by Код, no master.
        QCOMPARE(dm->ADOTable5->recordCount(), db.scalar("SELECT COUNT(*) FROM PDK").toInt());

        // Material items: the three-line statement, eight columns, updatable, movements follow.
        QCOMPARE(dm->ADOQuery3->sql().size(), 3);
        QCOMPARE(dm->ADOQuery3->sql().join(' '), TDataModule2::MaterialItemsStatement);
        QCOMPARE(dm->ADOQuery3->fieldCount(), 8);
        QVERIFY(dm->ADOQuery3->canModify());
        QCOMPARE(dm->ADOTable6->recordCount(),
                 db.scalar(QString("SELECT COUNT(*) FROM склад WHERE Код_наименования_матсредств=%1")
                               .arg(dm->ADOQuery3->value("Код").toInt()))
                     .toInt());
        dm->ADOQuery3->last();
        QCOMPARE(dm->ADOTable6->recordCount(),
                 db.scalar(QString("SELECT COUNT(*) FROM склад WHERE Код_наименования_матсредств=%1")
                               .arg(dm->ADOQuery3->value("Код").toInt()))
                     .toInt());
    }

    // The item count closes the material items and opens them again on the
    // same statement; a movement being changed meanwhile is stored first and
    // the movements follow the items again afterwards.
    void itemsReopenedUnderAChangedMovement()
    {
        TestDb db(TestDb::Fill::Demo);
        deskAccount(db);
        auto dm = make();
        Dataset *items = dm->ADOQuery3;
        Dataset *moves = dm->ADOTable6;
        const int firstItem = items->value("Код").toInt();
        items->last();
        while (!items->bof() && (moves->isEmpty() || items->value("Код").toInt() == firstItem))
            items->prior();
        QVERIFY(!moves->isEmpty());
        const int item = items->value("Код").toInt();
        QVERIFY(item != firstItem);
        moves->edit();
        moves->setValue("Примечание", "сверено");
        const int move = moves->value("Код_записи").toInt();

        items->close();
        QCOMPARE(moves->state(), DatasetState::Browse);
        QCOMPARE(db.scalar(QString("SELECT Примечание FROM склад WHERE Код_записи=%1").arg(move)).toString(),
                 QString("сверено"));
        QCOMPARE(moves->recordCount(), db.scalar("SELECT COUNT(*) FROM склад").toInt());
        moves->insert();
        QVERIFY(moves->value("Код_наименования_матсредств").isNull());
        moves->cancel();

        items->clearSql();
        items->addSql(TDataModule2::MaterialItemsStatement);
        items->open();
        items->refresh();
        QCOMPARE(items->value("Код").toInt(), firstItem);
        QCOMPARE(
            moves->recordCount(),
            db.scalar(
                  QString("SELECT COUNT(*) FROM склад WHERE Код_наименования_матсредств=%1").arg(firstItem))
                .toInt());
        moves->insert();
        moves->setValue("Примечание", "новое движение");
        moves->post();
        QCOMPARE(db.scalar("SELECT Код_наименования_матсредств FROM склад WHERE Примечание='новое движение'")
                     .toInt(),
                 firstItem);
        QVERIFY(m_reports.isEmpty());
    }

    // The end of the program drops what was not posted: no master's closing
    // stores a detail's change on the way.
    void closingDropsEveryPendingChange()
    {
        TestDb db(TestDb::Fill::Demo);
        deskAccount(db);
        auto dm = make();
        // Each master in edit mode, and under it a detail with a changed row
        // (or a new one, where the master has none).
        for (Dataset *ds : {dm->ADOQuery3, dm->ADOQuery2, dm->ADOTable2})
            ds->edit();
        const QList<QPair<Dataset *, QString>> details = {
            {dm->ADOTable6, "Примечание"}, {dm->ADOTable4, "примечание"}, {dm->ADOTable1, "ФИО_больного"}};
        for (const auto &[ds, field] : details) {
            ds->edit();
            ds->setValue(field, "не записано");
        }
        dm.reset();
        for (const auto &[table, field] :
             {QPair<QString, QString>{"склад", "Примечание"}, {"акты", "примечание"}, {"T", "ФИО_больного"}})
            QCOMPARE(db.scalar(QString("SELECT COUNT(*) FROM %1 WHERE %2='не записано'").arg(table, field))
                         .toInt(),
                     0);
    }

    void aFailingDatasetIsShownAndSkipped()
    {
        TestDb db(TestDb::Fill::Demo);
        deskAccount(db);
        db.exec("DROP TABLE акты");
        auto dm = make();
        // The acts table and the visits query fail; everything else opens.
        QCOMPARE(m_reports.size(), 2);
        QVERIFY(m_reports[0].contains("акты"));
        QVERIFY(!dm->ADOTable4->isActive());
        QVERIFY(!dm->ADOQuery5->isActive());
        QVERIFY(dm->ADOQuery2->isActive());
        QVERIFY(dm->ADOTable9->isActive());
        QVERIFY(!dm->loginCancelled());
    }

    void unreachableDatabaseAsksAgainUntilCancel()
    {
        // A real account, so that only the missing database makes logins fail.
        TestDb db(TestDb::Fill::Empty);
        deskAccount(db);
        db.pointAtMissingDatabase();

        auto dm = make(2);
        QCOMPARE(m_prompts, 3);        // two tries and the Cancel
        QCOMPARE(m_reports.size(), 2); // one box per failed try, none for the datasets
        QVERIFY(dm->loginCancelled());
        for (Dataset *ds : dm->datasets())
            QVERIFY(!ds->isActive());
    }

    // A file at the data source's place that is no usable toxbase
    // database: one message per login that names the file and says what is
    // wrong, then the login again, as for a database that cannot be
    // reached; the file is left as it was (not switched to another journal
    // mode, not created).
    void unusableFileAsksAgainUntilCancel_data()
    {
        QTest::addColumn<TestDb::Fill>("fill");
        QTest::addColumn<TestDb::UnusableFile>("kind");
        QTest::addColumn<QString>("says");
        QTest::newRow("text file") << TestDb::Fill::Bare << TestDb::UnusableFile::Text
                                   << "не является базой данных";
        QTest::newRow("empty file") << TestDb::Fill::Bare << TestDb::UnusableFile::Empty
                                    << "нет таблиц базы toxbase";
        QTest::newRow("another program's database")
            << TestDb::Fill::Bare << TestDb::UnusableFile::Foreign << "нет таблиц базы toxbase";
        QTest::newRow("damaged list of tables")
            << TestDb::Fill::Demo << TestDb::UnusableFile::DamagedSchema << "повреждён";
        QTest::newRow("damaged register")
            << TestDb::Fill::Demo << TestDb::UnusableFile::DamagedRegister << "повреждён";
        QTest::newRow("missing file") << TestDb::Fill::Bare << TestDb::UnusableFile::Missing << "не найден";
    }
    void unusableFileAsksAgainUntilCancel()
    {
        if (TestDb::chosenBackend() == TestDb::Backend::PostgreSQL)
            QSKIP("a server keeps its databases in files of its own");
        QFETCH(TestDb::Fill, fill);
        QFETCH(TestDb::UnusableFile, kind);
        QFETCH(QString, says);
        TestDb db(fill);
        deskAccount(db);
        db.makeUnusable(kind);
        auto bytes = [&] {
            QFile f(db.databaseFile());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
        };
        const QByteArray before = bytes();

        auto dm = make(2);
        QCOMPARE(m_prompts, 3); // two tries and the Cancel
        QCOMPARE(m_reports.size(), 2);
        for (const QString &r : std::as_const(m_reports)) {
            QVERIFY2(r.contains("«" + db.databaseFile() + "»"), qPrintable(r));
            QVERIFY2(r.contains(says), qPrintable(r));
        }
        QVERIFY(dm->loginCancelled());
        for (Dataset *ds : dm->datasets())
            QVERIFY2(!ds->isActive(), qPrintable(ds->name()));
        dm.reset();
        QVERIFY(bytes() == before);
        QVERIFY(!QFile::exists(db.databaseFile() + "-wal"));
    }

    void opensADatabaseInAnyFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("Cyrillic with a blank") << "Пользователь Иванов/Документы";
        QTest::newRow("a comma and a semicolon") << "Иванов, И.; база";
        QTest::newRow("signs of a URI") << "100% готово?#1";
    }

    // The file and its check reach the driver and SQLite whole.
    void opensADatabaseInAnyFolder()
    {
        QFETCH(QString, folder);
        TestDb db(TestDb::Fill::Demo);
        if (db.isPostgres())
            QSKIP("a server's database is no file of ours");
        deskAccount(db);
        const int diagnoses = db.scalar("SELECT COUNT(*) FROM diagnoz").toInt();
        const QString dir = db.dir() + u'/' + folder;
        QVERIFY(QDir().mkpath(dir));
        const QString file = dir + QStringLiteral("/toxbase.sqlite");
        QVERIFY(QFile::rename(db.databaseFile(), file));
        setEntry(db, QStringLiteral("Database"), file);

        auto dm = make();
        QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join('\n')));
        QCOMPARE(dm->ADOConnection1->databaseFile(), file);
        QCOMPARE(dm->ADOTable2->recordCount(), diagnoses);
        dm->ADOTable2->insert();
        dm->ADOTable2->setValue(QStringLiteral("Название"), QStringLiteral("в папке"));
        dm->ADOTable2->post();
        dm.reset();
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM diagnoz").toInt(), diagnoses + 1);
        QVERIFY(!QFileInfo::exists(db.databaseFile()));
    }

    void searchExtension_data()
    {
        QTest::addColumn<QString>("loadExt"); // under the test's folder; "-" for none at all
        QTest::addColumn<bool>("loads");
        QTest::addColumn<QString>("why");
        QTest::newRow("in a Cyrillic folder") << "Папка пользователя/libtbunicode.so" << true << "";
        QTest::newRow("a comma in its path") << "Иванов, Пётр/libtbunicode.so" << false << "запятая";
        QTest::newRow("a missing file") << "нет/libtbunicode.so" << false << "такого файла нет";
        QTest::newRow("none named") << "-" << false << "не указано";
    }

    // Without the extension SQLite's LIKE tells Russian capitals from small
    // letters and a search finds too little: the data module says so once
    // and refuses such statements; everything else works.
    void searchExtension()
    {
        QFETCH(QString, loadExt);
        QFETCH(bool, loads);
        QFETCH(QString, why);
        TestDb db(TestDb::Fill::Demo);
        if (db.isPostgres())
            QSKIP("PostgreSQL folds the case of every script itself");
        deskAccount(db);
        QString ext;
        if (loadExt != QLatin1String("-")) {
            ext = db.dir() + u'/' + loadExt;
            QVERIFY(QDir().mkpath(QFileInfo(ext).path()));
            if (!loadExt.startsWith(QStringLiteral("нет/")))
                QVERIFY(QFile::copy(QStringLiteral(TOXBASE_TBUNICODE_PATH), ext));
        }
        setEntry(db, QStringLiteral("LoadExt"), ext);
        const int alcohol =
            db.scalar("SELECT COUNT(*) FROM T WHERE диагноз LIKE '%алкоголь%' OR диагноз LIKE '%Алкоголь%' "
                      "OR диагноз LIKE '%АЛКОГОЛЬ%'")
                .toInt();
        QVERIFY(alcohol > 0);

        auto dm = make();
        for (Dataset *ds : dm->datasets())
            QVERIFY2(ds->isActive(), qPrintable(ds->name()));
        const QString search = QStringLiteral("SELECT * FROM T WHERE диагноз LIKE '%АЛКОГОЛЬ%'");
        auto runSearch = [&]() -> QString {
            dm->ADOQuery1->close();
            dm->ADOQuery1->clearSql();
            dm->ADOQuery1->addSql(search);
            try {
                dm->ADOQuery1->open();
            } catch (const TbError &e) {
                return e.message();
            }
            return {};
        };
        const QString refused = runSearch();
        if (loads) {
            QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join('\n')));
            QVERIFY2(refused.isEmpty(), qPrintable(refused));
            QCOMPARE(dm->ADOQuery1->recordCount(), alcohol);
            return;
        }
        QCOMPARE(m_reports.size(), 1);
        const QString &told = m_reports.first();
        QVERIFY2(told.contains(QStringLiteral("Расширение поиска")) && told.contains(why), qPrintable(told));
        if (!ext.isEmpty())
            QVERIFY2(told.contains(QStringLiteral("«%1»").arg(ext)), qPrintable(told));
        QVERIFY2(refused.contains(QStringLiteral("В запросе есть LIKE")) &&
                     refused.contains(QStringLiteral("запрос не выполнен")),
                 qPrintable(refused));
        QVERIFY(!dm->ADOQuery1->isActive());
        // Statements that compare no text run; a LIKE inside a quoted text is no LIKE.
        dm->ADOQuery1->clearSql();
        dm->ADOQuery1->addSql(QStringLiteral("SELECT * FROM T WHERE диагноз = 'LIKE lower(x)'"));
        dm->ADOQuery1->open();
        QCOMPARE(dm->ADOQuery1->recordCount(), 0);
        // A new connection does not say it again.
        dm->ADOConnection1->close();
        dm->ADOConnection1->ensureOpen();
        QCOMPARE(m_reports.size(), 1);
        QVERIFY(runSearch().contains(QStringLiteral("расширение поиска")));
    }

    void passwordIsNotKept()
    {
        TestDb db(TestDb::Fill::Empty);
        deskAccount(db);
        auto dm = make();
        QVERIFY(dm->ADOConnection1->isOpen());
        QCOMPARE(dm->ADOConnection1->database().password(), QString());
        QVERIFY(!dm->ADOConnection1->database().databaseName().contains(m_password));
        QCOMPARE(dm->ADOConnection1->userName(), m_user);
    }

    // ---- the login in the connection string

    void loginReachesItsOwnRoleOnly_data()
    {
        QTest::addColumn<QString>("name");          // of the role, made unique by the fixture
        QTest::addColumn<QString>("password");      // the role's own
        QTest::addColumn<QString>("typedUser");     // "%r" stands for the role's name
        QTest::addColumn<QString>("typedPassword"); // "%p" for its password
        QTest::addColumn<QString>("expect");        // "opens", "refused", or "not elsewhere"
        QTest::addColumn<bool>("accounts");         // only meaningful where the database has accounts
        const QString r = "%r", p = "%p";
        // Passwords the server takes must open, whatever they hold.
        QTest::newRow("semicolon in password") << "desk"
                                               << "a;b" << r << p << "opens" << false;
        QTest::newRow("password in braces") << "desk"
                                            << "{пароль}" << r << p << "opens" << false;
        QTest::newRow("password opening with a brace") << "desk"
                                                       << "{ab" << r << p << "opens" << false;
        QTest::newRow("braces and equals in password") << "desk"
                                                       << "}{;= x{" << r << p << "opens" << false;
        QTest::newRow("doubled closing brace") << "desk"
                                               << "a}}b}" << r << p << "opens" << false;
        QTest::newRow("blanks around Cyrillic") << "desk"
                                                << " пароль ё " << r << p << "opens" << false;
        QTest::newRow("password naming a server") << "desk"
                                                  << "x;SERVER=elsewhere" << r << p << "opens" << false;
        QTest::newRow("password naming a driver and a file")
            << "desk"
            << "my.dsn;DRIVER=x" << r << p << "opens" << false;
        QTest::newRow("password beyond the BMP") << "desk"
                                                 << "ключ😀" << r << p << "opens" << false;
        QTest::newRow("user name with a closing brace") << "a}b"
                                                        << "pw" << r << p << "opens" << false;
        QTest::newRow("user name with blank and Cyrillic") << "Иванова Анна"
                                                           << "pw" << r << p << "opens" << false;
        // Crafted values must not log in as another role or into another database.
        QTest::newRow("password naming another role") << "desk"
                                                      << "pw" << r << "x;UID=postgres"
                                                      << "refused" << true;
        QTest::newRow("right password, then another role") << "desk"
                                                           << "pw" << r << "%p;UID=postgres"
                                                           << "refused" << true;
        QTest::newRow("user name naming another database")
            << "desk"
            << "pw"
            << "%r;Database=postgres" << p << "refused" << true;
        QTest::newRow("user name naming another role") << "desk"
                                                       << "pw"
                                                       << "%r;UID=postgres" << p << "refused" << true;
        // The PostgreSQL driver keeps the braces that keep such a name whole.
        QTest::newRow("semicolon in user name") << "u;v"
                                                << "pw" << r << p << "not elsewhere" << true;
        QTest::newRow("user name opening with a brace") << "{u}v"
                                                        << "pw" << r << p << "not elsewhere" << true;
        // What no driver takes as typed is refused before connecting.
        QTest::newRow("NUL in user name")
            << "desk"
            << "pw" << QString("postgres") + QChar(0) + "x" << p << "refused" << false;
        QTest::newRow("unpaired surrogate in password")
            << "desk"
            << "pw" << r << QString(QChar(0xD800)) + "}};UID=postgres;x={"
            << "refused" << false;
    }
    void loginReachesItsOwnRoleOnly()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, typedUser);
        QFETCH(QString, typedPassword);
        QFETCH(QString, expect);
        QFETCH(bool, accounts);
        TestDb db(TestDb::Fill::Empty);
        if (accounts && !db.isPostgres())
            QSKIP("SQLite has no accounts to reach");
        const QString role = db.createRole(name, password);
        typedUser.replace("%r", role);
        typedPassword.replace("%p", password);

        Connection c(QStringLiteral("ADOConnection1"));
        c.setConnectionString(TDataModule2::ConnectionString);
        QString error;
        try {
            c.openWith(typedUser, typedPassword);
        } catch (const DatabaseError &e) {
            error = e.message();
        }
        if (expect == "opens")
            QVERIFY2(c.isOpen(), qPrintable(error));
        if (expect == "refused") {
            QVERIFY(!c.isOpen());
            QVERIFY(!error.isEmpty());
        }
        if (c.isOpen()) {
            QSqlQuery q(c.database());
            if (db.isPostgres()) {
                QVERIFY(q.exec("SELECT current_user, current_database()") && q.next());
                QCOMPARE(q.value(0).toString(), role);
                QCOMPARE(q.value(1).toString(), db.databaseName());
            } else {
                QVERIFY(q.exec("SELECT COUNT(*) FROM T") && q.next()); // our own file
            }
        }
    }
};

QTEST_MAIN(TestDataModule)
#include "test_datamodule.moc"
