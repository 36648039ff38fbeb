// Opening reads results in blocks straight from the driver; what it holds must
// be exactly what reading value by value through Qt gives.
#include "connection.h"
#include "datamodule2.h"
#include "dataset.h"
#include "testdb.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>
#include <memory>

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
        Dataset ds(Dataset::Kind::Query, QStringLiteral("ADOQuery1"), m_conn.get());
        ds.addSql(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(table));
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
};

QTEST_MAIN(TestBlockFetch)
#include "test_blockfetch.moc"
