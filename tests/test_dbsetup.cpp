// The schema, the demo data and the bulk loader, checked through the real ODBC
// driver manager, SQLite ODBC driver and the Cyrillic LIKE extension.

#include "dbsetup.h"
#include "testdb.h"

#include <QDateTime>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryFile>
#include <QtTest>

#include <map>
#include <stdexcept>

Q_DECLARE_METATYPE(TestDb::Fill)
Q_DECLARE_METATYPE(dbsetup::Flavour)

namespace
{

// QODBC on sqliteodbc leaves junk after a NUL in Cyrillic column names.
QString cleanName(QString name)
{
    const qsizetype nul = name.indexOf(QChar(u'\0'));
    if (nul >= 0)
        name.truncate(nul);
    return name;
}

qint64 count(const TestDb &db, const QString &sql)
{
    return db.scalar(sql).toLongLong();
}

QList<QVariantList> rows(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw std::runtime_error((q.lastError().text() + QStringLiteral("\nSQL: ") + sql).toStdString());
    QList<QVariantList> out;
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << q.value(i);
        out << row;
    }
    return out;
}

// "Название:TEXT, ..." as the columns are declared in db/schema.sql.
QStringList declared(const char *fields)
{
    QStringList out;
    for (const QString &f : QString::fromUtf8(fields).split(QLatin1Char(','), Qt::SkipEmptyParts))
        out << f.trimmed();
    return out;
}

QString typeWord(QMetaType type)
{
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return QStringLiteral("INTEGER");
    case QMetaType::Double:
        return QStringLiteral("DOUBLE");
    case QMetaType::QDateTime:
        return QStringLiteral("DATETIME");
    case QMetaType::QString:
        return QStringLiteral("TEXT");
    default:
        return QString::fromLatin1(type.name());
    }
}

} // namespace

class TestDbSetup : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase() { demo_ = std::make_unique<TestDb>(TestDb::Fill::Demo); }
    void cleanupTestCase() { demo_.reset(); }

    void tablesHaveTheNamedFieldsInOrder_data();
    void tablesHaveTheNamedFieldsInOrder();
    void noOtherTables();
    void demoCounts_data();
    void demoCounts();
    void stockTotalsEqualMovements();
    void demoCasesCoverTheAwkwardCases();
    void cyrillicLikeIgnoresCase_data();
    void cyrillicLikeIgnoresCase();
    void cyrillicCaseFunctions_data();
    void cyrillicCaseFunctions();
    void datesAreCanonicalText_data();
    void datesAreCanonicalText();
    void keysAreGeneratedAndNeverReused_data();
    void keysAreGeneratedAndNeverReused();
    void loadCasesAddsReproducibleRows();
    void fillModes_data();
    void fillModes();
    void failedSchemaLeavesNothingBehind();
    void splitStatements_data();
    void splitStatements();
    void renderSchema_data();
    void renderSchema();
    void dbtoolCreatesAndRefusesToOverwrite();

  private:
    std::unique_ptr<TestDb> demo_;
};

void TestDbSetup::tablesHaveTheNamedFieldsInOrder_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("fields");

    QTest::newRow("diagnoz") << "diagnoz" << declared("ID:INTEGER, Название:TEXT");
    QTest::newRow("T") << "T"
                       << declared(
                              "Код_записи:INTEGER, Код_болезни:INTEGER, №_извещения:TEXT, часть:TEXT,"
                              "дата_документа:DATETIME, дата_отравления:DATETIME, дата_поступления:DATETIME,"
                              "диагноз:TEXT, обстоятельства_отравления:TEXT, вх_номер:TEXT,"
                              "ФИО_больного:TEXT, адрес_части:TEXT, исх_номер:TEXT");
    QTest::newRow("adres") << "adres" << declared("ID:INTEGER, Лечебное_учреждение:TEXT");
    QTest::newRow("акты") << "акты"
                          << declared(
                                 "Код_записи:INTEGER, Код_части:INTEGER, содержание_акта:TEXT, часть:TEXT,"
                                 "примечание:TEXT, дата:DATETIME, Код_документа:INTEGER");
    QTest::newRow("название_документа")
        << "название_документа" << declared("ID:INTEGER, Название_документа:TEXT");
    QTest::newRow("PDK") << "PDK"
                         << declared(
                                "Код_записи:INTEGER, Код:INTEGER, Заключение:TEXT, Лечебное_учреждение:TEXT,"
                                "Дата:DATETIME, Цель_отбора_проб:TEXT, Сведения_госпроверки:TEXT,"
                                "Источники_загрязнений:TEXT, ФИО_присутствующего:TEXT,"
                                "ФИО_проводившего:TEXT, Количество_иссл_метеоролог:INTEGER,"
                                "Неудолетворительных_метео:INTEGER, Количество_ПДК:INTEGER,"
                                "Неудолетворительных_ПДК:INTEGER, проб_хлор:INTEGER,"
                                "проб_хлор_отриц:INTEGER, проб_формальдегит:INTEGER,"
                                "проб_формальдегит_отр:INTEGER, проб_фенол:INTEGER, проб_фенол_отр:INTEGER,"
                                "проб_уксусная:INTEGER, проб_уксусная_отр:INTEGER, проб_тоулол:INTEGER,"
                                "проб_тоулол_отр:INTEGER, проб_свинец:INTEGER, проб_свинец_отр:INTEGER,"
                                "проб_азотная:INTEGER, проб_азотная_отр:INTEGER");
    QTest::newRow("матсредства") << "матсредства"
                                 << declared(
                                        "Код:INTEGER, Наименование_мат_средств:TEXT, Всего_имеется:DOUBLE,"
                                        "Цена_единицы:DOUBLE, Ед_измерения:TEXT,"
                                        "Максимальный_нормт_запас:DOUBLE,"
                                        "МинимальныйМаксимальный_нормт_запас:DOUBLE, Примечание:TEXT");
    QTest::newRow("склад") << "склад"
                           << declared(
                                  "Код_записи:INTEGER, Код_наименования_матсредств:INTEGER,"
                                  "Дата_записи:DATETIME, Наименование_документа:TEXT, Номер_документа:TEXT,"
                                  "Дата_документа:DATETIME, Поставщик_или_получатель:TEXT, Прибыло:DOUBLE,"
                                  "Убыло:DOUBLE, из_них_1_категория:DOUBLE, из_них_2_категория:DOUBLE,"
                                  "из_них_3_категория:DOUBLE, из_них_4_категория:DOUBLE,"
                                  "из_них_5_категория:DOUBLE, Единица_измерения:TEXT, Цена_за_единицу:DOUBLE,"
                                  "Код_номенкулатуры:TEXT, Примечание:TEXT");
}

void TestDbSetup::tablesHaveTheNamedFieldsInOrder()
{
    QFETCH(QString, table);
    QFETCH(QStringList, fields);
    TestConnection c(*demo_);
    // The catalogue, as the program's forms and grids will read it.
    const QSqlRecord record = c.db().record(table);
    QStringList actual;
    for (int i = 0; i < record.count(); ++i)
        actual << cleanName(record.fieldName(i)) + QLatin1Char(':') + typeWord(record.field(i).metaType());
    QCOMPARE(actual, fields);
}

void TestDbSetup::noOtherTables()
{
    TestConnection c(*demo_);
    QStringList tables;
    for (const QString &t : c.db().tables(QSql::Tables)) {
        const QString name = cleanName(t);
        if (!name.startsWith(QStringLiteral("sqlite_")))
            tables << name;
    }
    tables.sort();
    QStringList expected = {"diagnoz", "T",           "adres", "акты", "название_документа",
                            "PDK",     "матсредства", "склад"};
    expected.sort();
    QCOMPARE(tables, expected);
}

void TestDbSetup::demoCounts_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("least");
    QTest::addColumn<int>("most");
    QTest::newRow("diagnoz") << "diagnoz" << 18 << 22;
    QTest::newRow("T") << "T" << 250 << 350;
    QTest::newRow("adres") << "adres" << 12 << 18;
    QTest::newRow("акты") << "акты" << 50 << 70;
    QTest::newRow("название_документа") << "название_документа" << 4 << 5;
    QTest::newRow("PDK") << "PDK" << 5 << 7;
    QTest::newRow("матсредства") << "матсредства" << 25 << 35;
    QTest::newRow("склад") << "склад" << 60 << 400;
}

void TestDbSetup::demoCounts()
{
    QFETCH(QString, table);
    QFETCH(int, least);
    QFETCH(int, most);
    const qint64 n = count(*demo_, QStringLiteral("SELECT COUNT(*) FROM ") + table);
    QVERIFY2(n >= least && n <= most, qPrintable(QStringLiteral("%1 rows").arg(n)));
}

void TestDbSetup::stockTotalsEqualMovements()
{
    TestConnection c(*demo_);
    const auto items =
        rows(c.db(), QStringLiteral("SELECT Код, Всего_имеется, Максимальный_нормт_запас FROM матсредства"));
    QVERIFY(!items.isEmpty());
    for (const QVariantList &item : items) {
        const auto moves = rows(c.db(), QStringLiteral("SELECT Прибыло, Убыло, Дата_записи || '' FROM склад "
                                                       "WHERE Код_наименования_матсредств = %1 "
                                                       "ORDER BY Дата_записи, Код_записи")
                                            .arg(item[0].toLongLong()));
        double stock = 0;
        int arrivals = 0, departures = 0;
        for (const QVariantList &m : moves) {
            arrivals += m[0].toDouble() > 0;
            departures += m[1].toDouble() > 0;
            stock += m[0].toDouble() - m[1].toDouble();
            QVERIFY2(stock >= 0 && stock <= item[2].toDouble(),
                     qPrintable(QStringLiteral("item %1 out of bounds on %2")
                                    .arg(item[0].toLongLong())
                                    .arg(m[2].toString())));
        }
        QVERIFY2(arrivals > 0 && departures > 0, qPrintable(QString::number(item[0].toLongLong())));
        QCOMPARE(stock, item[1].toDouble());
    }
}

void TestDbSetup::demoCasesCoverTheAwkwardCases()
{
    const TestDb &db = *demo_;
    const qint64 total = count(db, "SELECT COUNT(*) FROM T");
    const qint64 noDate = count(db, "SELECT COUNT(*) FROM T WHERE дата_отравления IS NULL");
    QVERIFY(noDate > 0 && noDate < total / 5);
    const qint64 withTime =
        count(db, "SELECT COUNT(*) FROM T WHERE substr(дата_отравления, 12) <> '00:00:00'");
    const qint64 midnight =
        count(db, "SELECT COUNT(*) FROM T WHERE substr(дата_отравления, 12) = '00:00:00'");
    QVERIFY(withTime > 0);
    QVERIFY(midnight > withTime * 5);
    QVERIFY(count(db, "SELECT COUNT(*) FROM T WHERE ФИО_больного = 'Д''Артаньян Пётр Ильич'") >= 1);
    QVERIFY(count(db, "SELECT COUNT(*) FROM T WHERE ФИО_больного LIKE '%''%'") >= 2);
    QVERIFY(count(db, "SELECT COUNT(*) FROM T WHERE ФИО_больного LIKE 'Тестов%'") >= 2);
    QVERIFY(count(db, "SELECT COUNT(*) FROM diagnoz d WHERE NOT EXISTS "
                      "(SELECT 1 FROM T WHERE T.Код_болезни = d.ID)") >= 1);
    QVERIFY(count(db, "SELECT COUNT(DISTINCT Код_болезни) FROM T") >= 15);
    QVERIFY(count(db, "SELECT COUNT(DISTINCT substr(дата_документа, 1, 4)) FROM T") >= 12);
    QCOMPARE(count(db, "SELECT MIN(substr(дата_отравления, 1, 4)) FROM T"), 1995);
    QCOMPARE(count(db, "SELECT MAX(substr(дата_документа, 1, 4)) FROM T"), 2008);
    QCOMPARE(count(db, "SELECT MAX(substr(дата_поступления, 1, 4)) FROM T"), 2008);

    // Every case links to an existing diagnosis, and its text names it.
    TestConnection c(db);
    const auto linked = rows(c.db(), "SELECT T.Код_записи, T.диагноз, d.Название FROM T "
                                     "LEFT JOIN diagnoz d ON d.ID = T.Код_болезни");
    QCOMPARE(linked.size(), total);
    for (const QVariantList &r : linked) {
        QVERIFY2(!r[2].isNull(), qPrintable(r[0].toString()));
        QVERIFY2(r[1].toString().contains(r[2].toString(), Qt::CaseInsensitive), qPrintable(r[1].toString()));
    }
}

void TestDbSetup::cyrillicLikeIgnoresCase_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("needle");
    QTest::newRow("lower") << "%алкоголь%"
                           << "алкоголь";
    QTest::newRow("upper") << "%АЛКОГОЛЬ%"
                           << "алкоголь";
    QTest::newRow("mixed") << "%АлКоГоЛь%"
                           << "алкоголь";
    QTest::newRow("ё") << "%ЩЁЛОЧИ%"
                       << "щёлочи";
    QTest::newRow("brackets") << "%УГАРНЫЙ ГАЗ)%"
                              << "угарный газ)";
    QTest::newRow("underscore") << "%ОСТРОЕ_ОТРАВЛЕНИЕ%"
                                << "острое отравление";
}

void TestDbSetup::cyrillicLikeIgnoresCase()
{
    QFETCH(QString, pattern);
    QFETCH(QString, needle);
    TestConnection c(*demo_);
    int expected = 0, exactCase = 0;
    for (const QVariantList &r : rows(c.db(), "SELECT диагноз FROM T")) {
        expected += r[0].toString().contains(needle, Qt::CaseInsensitive);
        exactCase += r[0].toString().contains(QString(pattern).remove(QLatin1Char('%')).replace('_', ' '));
    }
    QVERIFY(expected > 0);
    // Folding must matter: the pattern as written misses some of the rows.
    QVERIFY(exactCase < expected);
    QCOMPARE(count(*demo_, QStringLiteral("SELECT COUNT(*) FROM T WHERE диагноз LIKE '%1'").arg(pattern)),
             expected);
}

void TestDbSetup::cyrillicCaseFunctions_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    QTest::newRow("upper") << "SELECT upper('алкоголь этиловый, ёж')"
                           << "АЛКОГОЛЬ ЭТИЛОВЫЙ, ЁЖ";
    QTest::newRow("lower") << "SELECT lower('ОКИСЬ Углерода, ЁЖ')"
                           << "окись углерода, ёж";
}

void TestDbSetup::cyrillicCaseFunctions()
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    QCOMPARE(demo_->scalar(sql).toString(), expected);
}

void TestDbSetup::datesAreCanonicalText_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("firstYear");
    QTest::addColumn<int>("lastYear");
    QTest::newRow("T.дата_документа") << "T"
                                      << "дата_документа" << 1995 << 2008;
    QTest::newRow("T.дата_отравления") << "T"
                                       << "дата_отравления" << 1995 << 2008;
    QTest::newRow("T.дата_поступления") << "T"
                                        << "дата_поступления" << 1995 << 2008;
    QTest::newRow("акты.дата") << "акты"
                               << "дата" << 1998 << 2008;
    QTest::newRow("PDK.Дата") << "PDK"
                              << "Дата" << 2003 << 2008;
    QTest::newRow("склад.Дата_записи") << "склад"
                                       << "Дата_записи" << 2005 << 2008;
    QTest::newRow("склад.Дата_документа") << "склад"
                                          << "Дата_документа" << 2004 << 2008;
}

void TestDbSetup::datesAreCanonicalText()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(int, firstYear);
    QFETCH(int, lastYear);
    TestConnection c(*demo_);
    // "|| ''" hands the stored text back as it is, not as the driver's QDateTime.
    const auto values =
        rows(c.db(),
             QStringLiteral("SELECT typeof(%1), %1 || '' FROM %2 WHERE %1 IS NOT NULL").arg(column, table));
    QVERIFY(!values.isEmpty());
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
    for (const QVariantList &r : values) {
        const QString text = r[1].toString();
        QCOMPARE(r[0].toString(), QStringLiteral("text"));
        QVERIFY2(form.match(text).hasMatch(), qPrintable(text));
        const QDateTime dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QVERIFY2(dt.isValid(), qPrintable(text));
        QVERIFY2(dt.date().year() >= firstYear && dt.date().year() <= lastYear, qPrintable(text));
    }
}

void TestDbSetup::keysAreGeneratedAndNeverReused_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("key");
    QTest::newRow("diagnoz") << "diagnoz"
                             << "ID";
    QTest::newRow("T") << "T"
                       << "Код_записи";
    QTest::newRow("adres") << "adres"
                           << "ID";
    QTest::newRow("акты") << "акты"
                          << "Код_записи";
    QTest::newRow("название_документа") << "название_документа"
                                        << "ID";
    QTest::newRow("PDK") << "PDK"
                         << "Код_записи";
    QTest::newRow("матсредства") << "матсредства"
                                 << "Код";
    QTest::newRow("склад") << "склад"
                           << "Код_записи";
}

void TestDbSetup::keysAreGeneratedAndNeverReused()
{
    QFETCH(QString, table);
    QFETCH(QString, key);
    TestDb db(TestDb::Fill::Demo);
    const qint64 rowsBefore = count(db, QStringLiteral("SELECT COUNT(*) FROM ") + table);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(DISTINCT %1) FROM %2").arg(key, table)), rowsBefore);
    const qint64 maxBefore = count(db, QStringLiteral("SELECT MAX(%1) FROM %2").arg(key, table));

    TestConnection c(db);
    const auto insert = [&] {
        QSqlQuery q(c.db());
        if (!q.exec(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)))
            throw std::runtime_error(q.lastError().text().toStdString());
        if (!q.exec(QStringLiteral("SELECT last_insert_rowid()")) || !q.next())
            throw std::runtime_error(q.lastError().text().toStdString());
        return q.value(0).toLongLong();
    };
    const qint64 first = insert();
    QVERIFY(first > maxBefore);
    QCOMPARE(count(db, QStringLiteral("SELECT MAX(%1) FROM %2").arg(key, table)), first);
    // Deleting the newest row must not hand its key to the next one: old
    // reports and printed acts refer to keys.
    db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = %3").arg(table, key).arg(first));
    QVERIFY(insert() > first);
}

void TestDbSetup::loadCasesAddsReproducibleRows()
{
    TestDb db(TestDb::Fill::Demo);
    TestConnection c(db);
    const QString columns = QStringLiteral(
        "Код_болезни, №_извещения, часть, дата_документа || '', дата_отравления || '', "
        "дата_поступления || '', диагноз, обстоятельства_отравления, вх_номер, ФИО_больного, адрес_части, "
        "исх_номер");
    const auto load = [&](quint32 seed) {
        const qint64 before = count(db, "SELECT COUNT(*) FROM T");
        const qint64 lastKey = count(db, "SELECT MAX(Код_записи) FROM T");
        dbsetup::loadCases(c.db(), 1000, seed);
        if (count(db, "SELECT COUNT(*) FROM T") != before + 1000)
            throw std::runtime_error("loadCases did not add 1000 rows");
        return rows(c.db(), QStringLiteral("SELECT %1 FROM T WHERE Код_записи > %2 ORDER BY Код_записи")
                                .arg(columns)
                                .arg(lastKey));
    };
    const auto a = load(7);
    const auto b = load(7);
    const auto other = load(8);
    QCOMPARE(a.size(), 1000);
    QCOMPARE(b, a);
    QVERIFY(other != a);

    QCOMPARE(count(db, "SELECT COUNT(*) FROM T WHERE Код_болезни NOT IN (SELECT ID FROM diagnoz)"), 0);
    const qint64 diagnoses = count(db, "SELECT COUNT(*) FROM diagnoz");
    QCOMPARE(count(db, "SELECT COUNT(DISTINCT Код_болезни) FROM T"), diagnoses);
    int noDate = 0;
    for (const QVariantList &r : a)
        noDate += r[4].isNull();
    QVERIFY(noDate > 0 && noDate < 200);
}

void TestDbSetup::fillModes_data()
{
    QTest::addColumn<TestDb::Fill>("fill");
    QTest::addColumn<int>("cases");
    QTest::addColumn<int>("expectedCases");
    QTest::addColumn<int>("expectedDiagnoses");
    QTest::addColumn<int>("expectedItems");
    QTest::newRow("empty") << TestDb::Fill::Empty << 0 << 0 << 0 << 0;
    QTest::newRow("cases") << TestDb::Fill::Cases << 517 << 517 << 20 << 0;
}

void TestDbSetup::fillModes()
{
    QFETCH(TestDb::Fill, fill);
    QFETCH(int, cases);
    QFETCH(int, expectedCases);
    QFETCH(int, expectedDiagnoses);
    QFETCH(int, expectedItems);
    TestDb db(fill, cases);
    QCOMPARE(count(db, "SELECT COUNT(*) FROM T"), expectedCases);
    QCOMPARE(count(db, "SELECT COUNT(*) FROM diagnoz"), expectedDiagnoses);
    QCOMPARE(count(db, "SELECT COUNT(*) FROM матсредства"), expectedItems);
    // Each TestDb has its own file; the shared demo database is untouched.
    demo_->activate();
    QVERIFY(count(*demo_, "SELECT COUNT(*) FROM T") >= 250);
}

void TestDbSetup::failedSchemaLeavesNothingBehind()
{
    TestDb db(TestDb::Fill::Bare);
    QTemporaryFile schema;
    QVERIFY(schema.open());
    schema.write("CREATE TABLE первая (ID INTEGER PRIMARY KEY AUTOINCREMENT, x TEXT);\n"
                 "CREATE TABLE вторая (ID INTEGER PRIMARY KEY AUTOINCREMENT, y TEXT, );\n");
    schema.close();
    TestConnection c(db);
    QString message;
    try {
        dbsetup::applySchema(c.db(), schema.fileName());
    } catch (const std::runtime_error &e) {
        message = QString::fromUtf8(e.what());
    }
    QVERIFY2(message.contains(QStringLiteral("syntax error")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("вторая")), qPrintable(message));
    QCOMPARE(count(db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'первая'"), 0);
}

void TestDbSetup::splitStatements_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("statements");
    QTest::newRow("plain") << "CREATE TABLE a (x TEXT);\nCREATE TABLE b (y TEXT);"
                           << QStringList{"CREATE TABLE a (x TEXT)", "CREATE TABLE b (y TEXT)"};
    QTest::newRow("no final semicolon") << "SELECT 1" << QStringList{"SELECT 1"};
    QTest::newRow("semicolon in text") << "INSERT INTO a VALUES ('x;y'); SELECT 2"
                                       << QStringList{"INSERT INTO a VALUES ('x;y')", "SELECT 2"};
    QTest::newRow("doubled quote") << "SELECT 'Д''Артаньян; Пётр'; SELECT 3"
                                   << QStringList{"SELECT 'Д''Артаньян; Пётр'", "SELECT 3"};
    QTest::newRow("quoted name") << "SELECT \"a;b\" FROM t;" << QStringList{"SELECT \"a;b\" FROM t"};
    QTest::newRow("line comment") << "-- it's; not a statement\nSELECT 4; -- tail ' ;\n"
                                  << QStringList{"SELECT 4"};
    QTest::newRow("block comment") << "/* ; ' */ SELECT 5;;  ;" << QStringList{"SELECT 5"};
    QTest::newRow("dash in text") << "SELECT '--;'; SELECT 6" << QStringList{"SELECT '--;'", "SELECT 6"};
}

void TestDbSetup::splitStatements()
{
    QFETCH(QString, script);
    QFETCH(QStringList, statements);
    QCOMPARE(dbsetup::splitStatements(script), statements);
}

void TestDbSetup::renderSchema_data()
{
    using dbsetup::Flavour;
    QTest::addColumn<Flavour>("flavour");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    const QString table = "CREATE TABLE t (ID INTEGER PRIMARY KEY AUTOINCREMENT, дата DATETIME, "
                          "Цена DOUBLE, Код INTEGER, Всего_DOUBLE TEXT)";
    QTest::newRow("sqlite as written") << Flavour::SQLite << table << table;
    QTest::newRow("postgresql") << Flavour::PostgreSQL << table
                                << "CREATE TABLE t (ID integer generated by default as identity primary key, "
                                   "дата timestamp, Цена double precision, Код INTEGER, Всего_DOUBLE TEXT)";
}

void TestDbSetup::renderSchema()
{
    QFETCH(dbsetup::Flavour, flavour);
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    QCOMPARE(dbsetup::renderSchema(sql, flavour), expected);
}

void TestDbSetup::dbtoolCreatesAndRefusesToOverwrite()
{
    TestDb db(TestDb::Fill::Bare);
    const auto tool = [&](const QStringList &args, QString *out) {
        db.activate(); // the child inherits ODBCINI/ODBCSYSINI
        QProcess p;
        p.start(QStringLiteral(TOXBASE_DBTOOL_PATH), args);
        if (!p.waitForFinished(60000))
            throw std::runtime_error("toxbase-dbtool did not finish");
        *out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    const QStringList base = {"--dsn", db.dsn(), "--schema", QStringLiteral(TOXBASE_SCHEMA_PATH)};
    QString out;
    QCOMPARE(tool(base + QStringList{"--cases", "123", "--seed", "3"}, &out), 0);
    QVERIFY2(out.contains(QStringLiteral("T 123,")) && out.count(QLatin1Char('\n')) == 1, qPrintable(out));
    QCOMPARE(count(db, "SELECT COUNT(*) FROM T"), 123);

    // A second run must not touch the existing data.
    QCOMPARE(tool(base + QStringList{"--demo"}, &out), 1);
    QVERIFY2(out.contains(QStringLiteral("already exists")), qPrintable(out));
    QCOMPARE(count(db, "SELECT COUNT(*) FROM T"), 123);
    QCOMPARE(count(db, "SELECT COUNT(*) FROM adres"), 0);

    QCOMPARE(tool(base, &out), 2);
    QCOMPARE(tool(base + QStringList{"--demo", "--empty"}, &out), 2);
}

QTEST_GUILESS_MAIN(TestDbSetup)
#include "test_dbsetup.moc"
