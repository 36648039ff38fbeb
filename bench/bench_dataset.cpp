// Opening and walking a large register: the dataset against a bare forward-only
// fetch of the same statement in the same process, as the reference.
//   bench_dataset [cases=1000000]
#include "connection.h"
#include "datamodule2.h"
#include "dataset.h"
#include "datasource.h"
#include "testdb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdio>
#include <malloc.h>

namespace
{
// Heap in use, in KiB: what the process holds, unlike the RSS, which keeps
// what the reference run freed.
long heapKb()
{
    return long(mallinfo2().uordblks / 1024);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int cases = argc > 1 ? atoi(argv[1]) : 1000000;
    QElapsedTimer t;
    t.start();
    TestDb db(TestDb::Fill::Cases, cases, 7);
    std::printf("database of %d cases made in %.1f s\n", cases, t.elapsed() / 1000.0);

    Connection conn(QStringLiteral("ADOConnection1"));
    conn.setConnectionString(TDataModule2::ConnectionString);
    conn.openWith(QString(), QString());

    // Reference: the driver's own forward-only fetch, every value read once.
    t.restart();
    {
        QSqlQuery q(conn.database());
        q.setForwardOnly(true);
        q.exec(QStringLiteral("SELECT * FROM T"));
        long n = 0;
        const int cols = q.record().count();
        while (q.next()) {
            for (int i = 0; i < cols; ++i)
                (void)q.value(i);
            ++n;
        }
        std::printf("%-28s %8.2f s  %8ld rows\n", "reference fetch", t.elapsed() / 1000.0, n);
    }

    const long rss0 = heapKb();
    Dataset ds(Dataset::Kind::Table, QStringLiteral("ADOTable1"), &conn);
    ds.setTableName(QStringLiteral("T"));
    DataSource src(QStringLiteral("DataSource1"));
    src.setDataset(&ds);
    t.restart();
    ds.open();
    const double openS = t.elapsed() / 1000.0;
    const long heldKb = heapKb() - rss0;
    t.restart();
    long n = 0;
    ds.first();
    while (!ds.eof()) {
        ++n;
        ds.next();
    }
    const double walkS = t.elapsed() / 1000.0;
    std::printf("%-28s %8.2f s  %8d rows  %8.1f MB held (%.0f bytes a row)\n", "dataset open", openS,
                ds.recordCount(), heldKb / 1024.0, heldKb * 1024.0 / std::max(1, ds.recordCount()));
    std::printf("%-28s %8.2f s  %8ld rows\n", "dataset walk (count rows)", walkS, n);
    return 0;
}
