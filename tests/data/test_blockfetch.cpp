// Opening reads results in blocks straight from the driver; what it holds must
// be exactly what reading value by value through Qt gives.
#include "connection.h"
#include "datamodule2.h"
#include "dataset.h"
#include "errors.h"
#include "testdb.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>
#include <memory>

// Built with AddressSanitizer (scripts/test --sanitize).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool Sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif
#else
constexpr bool Sanitized = false;
#endif

class TestBlockFetch : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDb> m_db;
    std::unique_ptr<Connection> m_conn;

    void start(TestDb::Fill fill)
    {
        m_conn.reset();
        m_db = std::make_unique<TestDb>(fill);
        m_conn = std::make_unique<Connection>(QStringLiteral("ADOConnection1"));
        m_conn->setConnectionString(TDataModule2::ConnectionString);
        m_conn->openWith(QString(), QString());
    }

    // The table as Qt's own driver reads it, value by value.
    void compareWithQt(const QString &table)
    {
        compareStatementWithQt(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(table));
    }
    void compareStatementWithQt(const QString &statement)
    {
        const QString table = statement; // names the case in messages
        Dataset ds(Dataset::Kind::Query, QStringLiteral("ADOQuery1"), m_conn.get());
        ds.addSql(statement);
        ds.open();
        QSqlQuery q(m_conn->database());
        q.setForwardOnly(true);
        QVERIFY(q.exec(m_conn->dialect().rewrite(ds.sqlText())));
        const QSqlRecord rec = q.record();
        QCOMPARE(ds.fieldCount(), rec.count());
        for (int f = 0; f < rec.count(); ++f) {
            QString qtName = rec.fieldName(f);
            qtName.truncate(qtName.indexOf(QChar(0)) < 0 ? qtName.size() : qtName.indexOf(QChar(0)));
            QCOMPARE(ds.field(f).name, qtName);
            QCOMPARE(int(ds.field(f).kind), int(rowcodec::kindOf(rec.field(f).metaType())));
        }
        int row = 0;
        while (q.next()) {
            QVERIFY2(row < ds.recordCount(), qPrintable(table));
            for (int f = 0; f < rec.count(); ++f) {
                const QVariant qt =
                    q.isNull(f) ? QVariant() : rowcodec::convert(q.value(f), ds.field(f).kind);
                const QVariant ours = ds.rowValue(row, f);
                QVERIFY2(ours == qt || (ours.isNull() && qt.isNull()),
                         qPrintable(QStringLiteral("%1 row %2 field %3: %4 vs %5")
                                        .arg(table)
                                        .arg(row)
                                        .arg(ds.field(f).name, ours.toString(), qt.toString())));
            }
            ++row;
        }
        QCOMPARE(row, ds.recordCount());
    }

    int count(const QString &sql) const { return m_db->scalar(sql).toInt(); }

  private slots:
    void cleanup()
    {
        m_conn.reset();
        m_db.reset();
    }

    void sameAsValueByValue_data()
    {
        QTest::addColumn<QString>("table");
        for (const char *t :
             {"T", "diagnoz", "adres", "акты", "название_документа", "PDK", "матсредства", "склад"})
            QTest::newRow(t) << QString::fromUtf8(t);
    }
    void sameAsValueByValue()
    {
        QFETCH(QString, table);
        start(TestDb::Fill::Demo);
        compareWithQt(table);
    }

    void longTextsAndOddValuesAreReadExactly()
    {
        start(TestDb::Fill::Empty);
        const QString longText =
            QString(QStringLiteral("Акт проверки. ")).repeated(800); // over the block buffer
        m_db->exec(
            QStringLiteral("INSERT INTO акты (Код_части, содержание_акта, дата) VALUES (1, '%1', NULL)")
                .arg(longText));
        m_db->exec(QStringLiteral("INSERT INTO акты (Код_части, содержание_акта) VALUES (2, '')"));
        Dataset ds(Dataset::Kind::Table, QStringLiteral("ADOTable4"), m_conn.get());
        ds.setTableName(QStringLiteral("акты"));
        ds.open();
        QCOMPARE(ds.recordCount(), 2);
        QCOMPARE(ds.value(QStringLiteral("содержание_акта")).toString(), longText);
        QVERIFY(ds.value(QStringLiteral("дата")).isNull());
        ds.next();
        QCOMPARE(ds.value(QStringLiteral("содержание_акта")).toString(), QString());
        QVERIFY(!ds.value(QStringLiteral("содержание_акта")).isNull());
        compareWithQt(QStringLiteral("акты"));
    }

    void manyBlocks()
    {
        start(TestDb::Fill::Empty);
        // More rows than one block holds, and a last block only partly full.
        QSqlDatabase db = m_conn->database();
        QVERIFY(db.transaction());
        QSqlQuery ins(db);
        QVERIFY(ins.prepare(QStringLiteral("INSERT INTO diagnoz (Название) VALUES (?)")));
        for (int i = 0; i < 1000; ++i) {
            ins.addBindValue(QStringLiteral("Диагноз %1").arg(i));
            QVERIFY(ins.exec());
        }
        QVERIFY(db.commit());
        Dataset ds(Dataset::Kind::Table, QStringLiteral("ADOTable2"), m_conn.get());
        ds.setTableName(QStringLiteral("diagnoz"));
        ds.open();
        QCOMPARE(ds.recordCount(), 1000);
        QCOMPARE(ds.rowValue(999, 1).toString(), QStringLiteral("Диагноз 999"));
        compareWithQt(QStringLiteral("diagnoz"));
    }

    // Values the bound buffers cannot hold (texts over their limit or over
    // the declared size, binary data) are finished from the same cursor and
    // read as Qt reads them; a binary column may come before bound ones.
    void unusualValuesReadExactly_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::newRow("texts over their size") << "SELECT * FROM adres ORDER BY 1";
        QTest::newRow("binary") << "SELECT * FROM вложения ORDER BY 1";
        QTest::newRow("binary before long texts") << "SELECT данные, текст, ID FROM вложения ORDER BY ID";
        QTest::newRow("dates in other forms") << "SELECT Код_записи, дата_отравления FROM T ORDER BY 1";
        QTest::newRow("integers in other forms") << "SELECT Код_записи, Код_болезни FROM T ORDER BY 1";
    }
    void unusualValuesReadExactly()
    {
        QFETCH(QString, statement);
        start(TestDb::Fill::Empty);
        const QString over255(300, QChar(u'Б')), over4096(5000, QChar(u'Ж'));
        // Longer than the declared VARCHAR(255), which SQLite does not enforce,
        // and longer than any bound buffer; with short, empty and no texts between.
        m_db->exec(QStringLiteral("INSERT INTO adres (Лечебное_учреждение) VALUES ('Госпиталь №1'), ('%1'), "
                                  "(''), (NULL), ('%2'), ('Ж')")
                       .arg(over255, over4096));
        const bool pg = m_db->isPostgres();
        m_db->exec(
            pg ? QStringLiteral("CREATE TABLE вложения (ID integer PRIMARY KEY, данные bytea, текст text)")
               : QStringLiteral("CREATE TABLE вложения (ID INTEGER PRIMARY KEY, данные BLOB, текст TEXT)"));
        m_db->exec(QStringLiteral("INSERT INTO вложения SELECT ID, %1, Лечебное_учреждение FROM adres")
                       .arg(pg ? QStringLiteral("convert_to(Лечебное_учреждение, 'UTF8')")
                               : QStringLiteral("CAST(Лечебное_учреждение AS BLOB)")));
        // Dates as other programs store them.
        m_db->exec(
            QStringLiteral("INSERT INTO T (дата_отравления) VALUES ('2004-01-12 10:30:00.123456'), "
                           "('2004-01-12'), ('2004-01-12T10:30:00.5'), (NULL), ('2004-01-12 10:30:00.1239'), "
                           "('2004-01-12 10:30:59.999999')"));
        if (!pg) {
            // SQLite keeps whatever another program wrote, in any column.
            m_db->exec(QStringLiteral(
                "INSERT INTO T (Код_болезни, дата_отравления) VALUES ('12abc', '2004-02-30 10:00:00'), "
                "(' 7', '2004-01-12 24:00:00'), ('007', '2004-1-12 10:30:00'), (1.5, '2004-01-12 10:30'), "
                "('-0', 'вчера'), ('2147483647', '1900-01-01 00:00:00'), (-42, ''), "
                "('', '2004-01-12 10:30:00Z')"));
        }
        if (Sanitized && !pg && statement.contains(QStringLiteral("дата_отравления"))) {
            // The reference reads every date through the SQLite driver's own
            // conversion to a timestamp, which reads "2004-01-12 10:30" past
            // the end of the driver's buffer: AddressSanitizer stops the
            // program there. The block reader reads that form as text.
            const qlonglong key =
                m_db->scalar(
                        QStringLiteral("SELECT Код_записи FROM T WHERE дата_отравления = '2004-01-12 10:30'"))
                    .toLongLong();
            Dataset ds(Dataset::Kind::Query, QStringLiteral("ADOQuery1"), m_conn.get());
            ds.addSql(statement);
            ds.open();
            bool seen = false;
            for (ds.first(); !ds.eof(); ds.next())
                if (ds.value(QStringLiteral("Код_записи")).toLongLong() == key) {
                    QCOMPARE(ds.value(QStringLiteral("дата_отравления")).toDateTime(),
                             QDateTime(QDate(2004, 1, 12), QTime(10, 30)));
                    seen = true;
                }
            QVERIFY(seen);
            QSKIP("the SQLite ODBC driver reads a date without seconds past its buffer when it converts it "
                  "to a timestamp (strtol in SQLGetData); the comparison with that reading is left to "
                  "builds without AddressSanitizer");
        }
        compareStatementWithQt(statement);
        if (statement.contains(QStringLiteral("FROM T")))
            return;
        Dataset ds(Dataset::Kind::Query, QStringLiteral("ADOQuery1"), m_conn.get());
        ds.addSql(statement);
        ds.open();
        QCOMPARE(ds.recordCount(), 6);
        const QString name = ds.fieldIndex(QStringLiteral("данные")) >= 0
                                 ? QStringLiteral("данные")
                                 : QStringLiteral("Лечебное_учреждение");
        ds.next();
        QCOMPARE(ds.value(name).toString(), over255);
        ds.next();
        QCOMPARE(ds.value(name).toString(), QString());
        ds.next();
        QVERIFY(ds.value(name).isNull());
        ds.next();
        QCOMPARE(ds.value(name).toString(), over4096);
    }

    // Times that end with the minutes, in forms the block reader does not
    // take as they are: the SQLite driver, converting them, reads past its
    // buffer, so they are read without it.
    void timesEndingInMinutes_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QDateTime>("read");
        QTest::newRow("with a T") << "2004-01-12T10:30" << QDateTime(QDate(2004, 1, 12), QTime(10, 30));
        QTest::newRow("short month") << "2004-1-12 10:30" << QDateTime(QDate(2004, 1, 12), QTime(10, 30));
        QTest::newRow("short hour") << "2004-01-02 9:05" << QDateTime(QDate(2004, 1, 2), QTime(9, 5));
        QTest::newRow("no such day") << "2004-02-30 10:30" << QDateTime();
        QTest::newRow("time only") << "10:30" << QDateTime();
    }
    void timesEndingInMinutes()
    {
        QFETCH(QString, stored);
        QFETCH(QDateTime, read);
        start(TestDb::Fill::Empty);
        if (m_db->isPostgres())
            QSKIP("PostgreSQL keeps a timestamp, never the text it was written in");
        m_db->exec(QStringLiteral("INSERT INTO T (дата_отравления) VALUES ('%1')").arg(stored));
        Dataset ds(Dataset::Kind::Table, QStringLiteral("ADOTable1"), m_conn.get());
        ds.setTableName(QStringLiteral("T"));
        ds.open();
        QCOMPARE(ds.recordCount(), 1);
        const QVariant v = ds.value(QStringLiteral("дата_отравления"));
        if (read.isValid())
            QCOMPARE(v.toDateTime(), read);
        else
            QVERIFY2(v.isNull(), qPrintable(v.toString()));
    }

    // A statement that changes data and returns what the bound buffers
    // cannot hold runs once when opened and once more for each refresh.
    void changingStatementRunsOnce_data()
    {
        QTest::addColumn<QString>("sqlite");
        QTest::addColumn<QString>("postgres");
        QTest::addColumn<QString>("returned");
        const QString longText(5000, QChar(u'Ж'));
        QTest::newRow("long text") << "replace(hex(zeroblob(5000)), '00', 'Ж')"
                                   << "repeat('Ж', 5000)" << longText;
        QTest::newRow("binary") << "CAST('Двоичные' AS BLOB)"
                                << "convert_to('Двоичные', 'UTF8')"
                                << "Двоичные";
    }
    void changingStatementRunsOnce()
    {
        QFETCH(QString, sqlite);
        QFETCH(QString, postgres);
        QFETCH(QString, returned);
        start(TestDb::Fill::Empty);
        const QString inserted =
            QStringLiteral("SELECT COUNT(*) FROM adres WHERE Лечебное_учреждение = 'Разовая'");
        Dataset ds(Dataset::Kind::Query, QStringLiteral("ADOQuery1"), m_conn.get());
        ds.addSql(QStringLiteral(
                      "INSERT INTO adres (Лечебное_учреждение) VALUES ('Разовая') RETURNING ID, %1 AS ответ")
                      .arg(m_db->isPostgres() ? postgres : sqlite));
        if (!m_db->isPostgres()) {
            // The SQLite ODBC driver hands back no rows for RETURNING: the
            // insert runs, and the query says it has no result.
            QString told;
            try {
                ds.open();
            } catch (const DatasetError &e) {
                told = e.message();
            }
            QCOMPARE(told, QStringLiteral("ADOQuery1: CommandText does not return a result set"));
            QCOMPARE(count(inserted), 1);
            return;
        }
        ds.open();
        QCOMPARE(count(inserted), 1);
        QCOMPARE(ds.recordCount(), 1);
        QCOMPARE(ds.value(QStringLiteral("ответ")).toString(), returned);
        const int firstKey = ds.value(QStringLiteral("ID")).toInt();
        ds.refresh();
        QCOMPARE(count(inserted), 2);
        QCOMPARE(ds.recordCount(), 1);
        QVERIFY(ds.value(QStringLiteral("ID")).toInt() > firstKey);
        QCOMPARE(ds.value(QStringLiteral("ответ")).toString(), returned);
    }

    // A select over one table with a key refreshes by matching rows; its
    // statement still runs once per refresh. PostgreSQL counts the runs
    // with a sequence; SQLite has no statement that can count its own runs.
    void keyedRefreshRunsOnce()
    {
        start(TestDb::Fill::Empty);
        if (!m_db->isPostgres())
            QSKIP("SQLite has no function with a side effect to count the runs by");
        const QString longText(5000, QChar(u'Ж'));
        m_db->exec(QStringLiteral("CREATE SEQUENCE прогоны"));
        m_db->exec(QStringLiteral("INSERT INTO T (ФИО_больного, обстоятельства_отравления) VALUES "
                                  "('Петров', '%1'), ('Иванов', 'кратко')")
                       .arg(longText));
        const QString runs = QStringLiteral("SELECT last_value FROM прогоны");
        Dataset ds(Dataset::Kind::Query, QStringLiteral("ADOQuery1"), m_conn.get());
        ds.addSql(QStringLiteral("SELECT Код_записи, обстоятельства_отравления, nextval('прогоны') AS прогон "
                                 "FROM T ORDER BY Код_записи"));
        ds.open();
        QVERIFY(ds.canModify());  // the refresh below matches rows by key
        QCOMPARE(count(runs), 2); // once per row of one run
        QCOMPARE(ds.value(QStringLiteral("обстоятельства_отравления")).toString(), longText);
        ds.refresh();
        QCOMPARE(count(runs), 4);
        QCOMPARE(ds.recordCount(), 2);
        QCOMPARE(ds.value(QStringLiteral("обстоятельства_отравления")).toString(), longText);
    }

    // A refresh that finds other columns than the opening (the table was
    // changed meanwhile) matches them by name from the one run.
    void refreshAfterTheColumnsChanged()
    {
        start(TestDb::Fill::Empty);
        m_db->exec(QStringLiteral("INSERT INTO adres (Лечебное_учреждение) VALUES ('Госпиталь'), ('%1')")
                       .arg(QString(5000, QChar(u'Ж'))));
        Dataset ds(Dataset::Kind::Table, QStringLiteral("ADOTable5"), m_conn.get());
        ds.setTableName(QStringLiteral("adres"));
        ds.open();
        QCOMPARE(ds.fieldCount(), 2);
        // On the dataset's own connection: the SQLite ODBC driver reads the
        // first result after another connection's ALTER TABLE with the
        // columns shifted.
        QSqlQuery alter(m_conn->database());
        QVERIFY(alter.exec(QStringLiteral("ALTER TABLE adres ADD COLUMN примечание VARCHAR(255)")));
        m_db->exec(
            QStringLiteral("UPDATE adres SET Лечебное_учреждение = 'Госпиталь №2', примечание = 'новое' "
                           "WHERE Лечебное_учреждение = 'Госпиталь'"));
        ds.refresh();
        QCOMPARE(ds.fieldCount(), 2);
        QCOMPARE(ds.recordCount(), 2);
        ds.first();
        QCOMPARE(ds.value(QStringLiteral("Лечебное_учреждение")).toString(), QStringLiteral("Госпиталь №2"));
        ds.next();
        QCOMPARE(ds.value(QStringLiteral("Лечебное_учреждение")).toString(), QString(5000, QChar(u'Ж')));
    }

    // Texts the SQLite driver hands over as the UTF-8 it stores read as Qt
    // reads them through the driver's UTF-16: Cyrillic, characters beyond
    // the BMP, and bytes that are no UTF-8 at all (another program's).
    void textsReadAsTheDriverConvertsThem()
    {
        start(TestDb::Fill::Empty);
        const QStringList texts = {QStringLiteral("Ёлкин Щ. Ъ., ул. Южная"),
                                   QString::fromUtf8("\U0001F344 гриб \U0001D11E"), QStringLiteral(""),
                                   QString(255, QChar(u'Я'))};
        QSqlQuery ins(m_conn->database());
        QVERIFY(ins.prepare(QStringLiteral("INSERT INTO adres (Лечебное_учреждение) VALUES (?)")));
        for (const QString &t : texts) {
            ins.addBindValue(t);
            QVERIFY(ins.exec());
        }
        if (!m_db->isPostgres())
            m_db->exec(
                QStringLiteral("INSERT INTO adres (Лечебное_учреждение) VALUES (CAST(x'ff41d0' AS TEXT)), "
                               "(CAST(x'd09fc3' AS TEXT))"));
        compareWithQt(QStringLiteral("adres"));
        Dataset ds(Dataset::Kind::Query, QStringLiteral("ADOQuery2"), m_conn.get());
        ds.addSql(QStringLiteral("SELECT * FROM adres ORDER BY ID"));
        ds.open();
        for (int i = 0; i < int(texts.size()); ++i)
            QCOMPARE(ds.rowValue(i, 1).toString(), texts[i]);
    }

    // Rows whose values pass 32 KB take wide offsets; every field of them,
    // empty ones after the long value included, reads as before, from the
    // block reader and when the row is written through the dataset.
    void rowsOverThirtyTwoKilobytes()
    {
        start(TestDb::Fill::Empty);
        const QString huge(20000, QChar(u'Щ')); // 40 000 bytes of UTF-8
        m_db->exec(QStringLiteral("INSERT INTO T (Код_болезни, обстоятельства_отравления, дата_поступления, "
                                  "ФИО_больного) VALUES (7, '%1', '2004-01-12 10:30:00', 'Петров'), "
                                  "(8, 'кратко', NULL, NULL)")
                       .arg(huge));
        compareWithQt(QStringLiteral("T"));
        Dataset ds(Dataset::Kind::Table, QStringLiteral("ADOTable1"), m_conn.get());
        ds.setTableName(QStringLiteral("T"));
        ds.open();
        QCOMPARE(ds.value(QStringLiteral("обстоятельства_отравления")).toString(), huge);
        QCOMPARE(ds.value(QStringLiteral("ФИО_больного")).toString(), QStringLiteral("Петров"));
        QCOMPARE(ds.value(QStringLiteral("дата_поступления")).toDateTime(),
                 QDateTime(QDate(2004, 1, 12), QTime(10, 30)));
        QVERIFY(ds.value(QStringLiteral("дата_отравления")).isNull());
        QVERIFY(ds.value(QStringLiteral("исх_номер")).isNull());
        ds.edit();
        ds.setValue(QStringLiteral("исх_номер"), QStringLiteral("№ 5"));
        ds.post();
        QCOMPARE(ds.value(QStringLiteral("обстоятельства_отравления")).toString(), huge);
        QCOMPARE(ds.value(QStringLiteral("исх_номер")).toString(), QStringLiteral("№ 5"));
        QVERIFY(ds.value(QStringLiteral("дата_отравления")).isNull());
        QCOMPARE(ds.value(QStringLiteral("Код_болезни")).toInt(), 7);
        ds.next();
        QCOMPARE(ds.value(QStringLiteral("обстоятельства_отравления")).toString(), QStringLiteral("кратко"));
        QVERIFY(ds.value(QStringLiteral("дата_поступления")).isNull());
    }

    // A value as a written row holds it reads back as the value itself,
    // whatever its kind; dates and times are packed, the few that cannot be
    // keep their text.
    void writtenValuesReadBack_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("kind");
        const int dt = int(FieldKind::DateTime), d = int(FieldKind::Date);
        QTest::newRow("time with milliseconds")
            << QVariant(QDateTime(QDate(2004, 1, 12), QTime(10, 30, 59, 999))) << dt;
        QTest::newRow("midnight") << QVariant(QDateTime(QDate(1977, 12, 1), QTime(0, 0))) << dt;
        QTest::newRow("last second of 9999")
            << QVariant(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59))) << dt;
        QTest::newRow("year 1") << QVariant(QDateTime(QDate(1, 1, 1), QTime(12, 0, 0, 1))) << dt;
        QTest::newRow("date") << QVariant(QDate(2008, 2, 29)) << d;
        QTest::newRow("date as a time") << QVariant(QDate(2008, 2, 29)) << dt;
        QTest::newRow("first date") << QVariant(QDate(1, 1, 1)) << d;
        QTest::newRow("integer") << QVariant(qlonglong(-9223372036854775807LL)) << int(FieldKind::Integer);
        QTest::newRow("float") << QVariant(0.1) << int(FieldKind::Float);
        QTest::newRow("bool") << QVariant(true) << int(FieldKind::Bool);
        QTest::newRow("text") << QVariant(QString::fromUtf8("Ёж \U0001F344")) << int(FieldKind::Text);
    }
    void writtenValuesReadBack()
    {
        QFETCH(QVariant, value);
        QFETCH(int, kind);
        const auto k = FieldKind(kind);
        const std::vector<FieldDef> fields = {{QStringLiteral("до"), FieldKind::Text},
                                              {QStringLiteral("поле"), k},
                                              {QStringLiteral("после"), FieldKind::Integer}};
        const QByteArray row = rowcodec::encode({QVariant(), value, QVariant(qlonglong(5))}, fields);
        QVERIFY(rowcodec::isNull(row, 0));
        QCOMPARE(rowcodec::decode(row, 1, 3, k), rowcodec::convert(value, k));
        QCOMPARE(rowcodec::decode(row, 2, 3, FieldKind::Integer), QVariant(qlonglong(5)));
        const QString wide(20000, QChar(u'Щ'));
        const QByteArray wideRow = rowcodec::encode({wide, value, QVariant()}, fields);
        QCOMPARE(rowcodec::decode(wideRow, 0, 3, FieldKind::Text), QVariant(wide));
        QCOMPARE(rowcodec::decode(wideRow, 1, 3, k), rowcodec::convert(value, k));
        QVERIFY(rowcodec::isNull(wideRow, 2));
    }
};

QTEST_MAIN(TestBlockFetch)
#include "test_blockfetch.moc"
