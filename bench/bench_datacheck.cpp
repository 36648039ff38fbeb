// «Проверка данных» over the whole register, beside a bare count(*) of T and
// a single pass that reads one date of every case, run on the same
// connection in the same run.
//   bench_datacheck N [--db FILE] [--seed S] [--runs R]
//   bench_datacheck N --pg NAME [--runs R]
// The database is made by toxbase-dbtool (--cases N --seed S) in a temporary
// folder, or in FILE, which is reused (only read) when it exists. The data
// source is the run's own (ODBCINI, ODBCSYSINI in the temporary folder).
// With --pg the register is the existing database NAME on the server that
// TOXBASE_TEST_PG_HOST and TOXBASE_TEST_PG_PORT name (scripts/pg-cluster),
// filled beforehand by toxbase-dbtool --cases N.
#include "benchsupport.h"
#include "connection.h"
#include "datacheck.h"
#include "datamodule2.h"
#include "desklocale.h"
#include "utf8locale.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <vector>

using namespace bench;

int main(int argc, char **argv)
{
    QTemporaryDir tmp;
    runOffscreen(tmp);
    QApplication app(argc, argv);
    ensureUtf8Ctype();
    useDeskLocale();

    QCommandLineParser args;
    addRegisterArguments(args);
    args.addOption({QStringLiteral("runs"), QStringLiteral("runs of each measure"), QStringLiteral("R"),
                    QStringLiteral("3")});
    args.addOption({QStringLiteral("pg"), QStringLiteral("existing database on the test server"),
                    QStringLiteral("NAME")});
    args.addHelpOption();
    args.process(app);
    Register reg;
    if (args.isSet(QStringLiteral("pg"))) {
        reg.cases = args.positionalArguments().value(0).toInt();
        useOwnDataSource(tmp, QStringLiteral("[%1]\nDriver=%2\nServername=%3\nPort=%4\nDatabase=%5\n"
                                             "Username=postgres\nCommLog=0\n")
                                  .arg(Dsn, QStringLiteral(TOXBASE_PG_ODBC_DRIVER),
                                       qEnvironmentVariable("TOXBASE_TEST_PG_HOST"),
                                       qEnvironmentVariable("TOXBASE_TEST_PG_PORT"),
                                       args.value(QStringLiteral("pg"))));
    } else {
        reg = registerOfArguments(args, tmp);
    }
    const int runs = std::max(1, args.value(QStringLiteral("runs")).toInt());

    Connection conn(QStringLiteral("ADOConnection1"));
    conn.setConnectionString(TDataModule2::ConnectionString);
    // PostgreSQL: the data source's own trusted user.
    conn.openWith(args.isSet(QStringLiteral("pg")) ? QString() : QStringLiteral("desk"), QString());

    auto measure = [&](const std::function<void()> &what) {
        std::vector<double> ms;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            t.start();
            what();
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        return median(ms);
    };
    qlonglong cases = 0;
    const double count = measure([&] {
        QSqlQuery q = conn.select(QStringLiteral("SELECT count(*) FROM T"));
        q.next();
        cases = q.value(0).toLongLong();
    });
    const double pass = measure([&] {
        QSqlQuery q = conn.select(QStringLiteral("SELECT count(*) FROM T WHERE %1 IS NOT NULL")
                                      .arg(conn.dialect().dayOf(QStringLiteral("T.дата_отравления"))));
        q.next();
    });
    std::vector<DataCheckFinding> found;
    const double check = measure([&] { found = DataCheck::run(&conn, QDate::currentDate()); });
    std::map<int, int> byRule;
    for (const DataCheckFinding &f : found)
        ++byRule[int(f.rule)];

    std::printf("cases %lld (asked %d), load %s\n", cases, reg.cases, qPrintable(load()));
    std::printf("count(*) of T                         %9.1f ms\n", count);
    std::printf("one pass reading the poisoning day    %9.1f ms\n", pass);
    std::printf("data check                            %9.1f ms  (goal 2000 ms at 1 000 000), %zu findings\n",
                check, found.size());
    for (const auto &[rule, n] : byRule)
        std::printf("  rule %d: %d\n", rule, n);
    return 0;
}
