// The epidemic curve at size: «Построить» over a period that holds every
// case, until the chart is drawn, beside the counting alone and two
// references run in the same process: the cases of the period merely counted
// (what reading the date's index costs at least) and the weeks worked out of
// every row by the database, as the curve once counted them.
//   bench_curve FILE
// FILE is an existing toxbase SQLite database (made by toxbase-dbtool); it is
// opened read-only. The data source is one of the run's own (ODBCINI,
// ODBCSYSINI in a temporary folder), never the user's.
#include "benchsupport.h"
#include "connection.h"
#include "datamodule2.h"
#include "epidemiccurve.h"
#include "epidemiccurvewindow.h"
#include "queryrunner.h"
#include "utf8locale.h"

#include <QApplication>
#include <QChartView>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
using namespace bench;

QDate dateOf(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

// Seconds for one run of `sql` with the period's bounds, every row read.
double statement(Connection &c, const QString &sql, const QDate &from, const QDate &to)
{
    QElapsedTimer t;
    t.start();
    QSqlQuery q(c.database());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        fail(QStringLiteral("cannot prepare %1").arg(sql));
    q.addBindValue(c.dialect().toStorage(from.startOfDay()));
    q.addBindValue(c.dialect().toStorage(to.startOfDay()));
    if (!q.exec())
        fail(QStringLiteral("cannot run %1").arg(sql));
    while (q.next()) {
    }
    return t.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir tmp;
    runOffscreen(tmp);
    QApplication app(argc, argv);
    ensureUtf8Ctype();
    if (argc != 2)
        fail(QStringLiteral("usage: bench_curve FILE"));
    const QString file = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    if (!QFileInfo::exists(file))
        fail(QStringLiteral("no database %1").arg(file));

    // Read-only: the driver opens its Database as a URI when it is one.
    useOwnDataSource(
        tmp, QStringLiteral("[toxbase]\nDriver=%1\nDatabase=%2\nTimeout=5000\nStepAPI=1\nLoadExt=%3\n")
                 .arg(QStringLiteral(TOXBASE_SQLITE_ODBC_DRIVER),
                      QUrl::fromLocalFile(file).toString() + QStringLiteral("?mode=ro"),
                      QStringLiteral(TOXBASE_TBUNICODE_PATH)));

    Connection connection(QStringLiteral("ADOConnection1"));
    connection.setConnectionString(TDataModule2::ConnectionString);
    connection.openWith(QStringLiteral("desk"), QString());

    QSqlQuery q(connection.database());
    if (!q.exec(QStringLiteral("SELECT MIN(дата_отравления), MAX(дата_отравления), COUNT(*) FROM T")) ||
        !q.next())
        fail(QStringLiteral("cannot read the period of the cases"));
    const QDate first = dateOf(q.value(0));
    const QDate last = dateOf(q.value(1));
    const qlonglong all = q.value(2).toLongLong();
    q.finish();
    std::printf("%lld cases from %s to %s\n", all, qPrintable(first.toString(Qt::ISODate)),
                qPrintable(last.toString(Qt::ISODate)));

    EpidemicCurveWindow w(&connection);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        fail(QStringLiteral("the window was not shown"));
    w.StartEdit->setText(QueryRunner::typedDate(first));
    w.EndEdit->setText(QueryRunner::typedDate(last.addDays(1)));

    std::printf("load average at the start %s\n", qPrintable(load()));

    const QString period = QStringLiteral("T.дата_отравления >= ? AND T.дата_отравления < ?");
    const QString counted = QStringLiteral("SELECT COUNT(*) FROM T WHERE ") + period;
    const QString perRow =
        QStringLiteral("SELECT strftime('%Y', thu) || '-W' || "
                       "printf('%02d', (CAST(strftime('%j', thu) AS INTEGER) + 6) / 7), code, COUNT(*) "
                       "FROM (SELECT date(T.дата_отравления, '-3 days', 'weekday 4') AS thu, "
                       "T.Код_болезни AS code FROM T WHERE ") +
        period + QStringLiteral(") AS s WHERE thu IS NOT NULL GROUP BY thu, code");
    std::printf("reference: the period's cases counted %.3f s, the week of every row %.3f s\n",
                statement(connection, counted, first, last.addDays(1)),
                statement(connection, perRow, first, last.addDays(1)));

    QElapsedTimer t;
    for (bool split : {false, true}) {
        w.ByDiagnosesBox->setChecked(split);
        std::vector<double> bare, drawn;
        int counted = 0;
        for (int i = 0; i < 3; ++i) {
            t.start();
            const auto table = EpidemicCurve::count(&connection, first, last.addDays(1), split ? 5 : 0);
            bare.push_back(t.nsecsElapsed() / 1e9);
            counted = table.total();

            t.start();
            QTest::mouseClick(w.BuildButton, Qt::LeftButton);
            w.Chart->grab(); // the chart as drawn on screen
            drawn.push_back(t.nsecsElapsed() / 1e9);
        }
        if (w.table().total() != counted)
            fail(QStringLiteral("the window counted %1 cases, the table %2")
                     .arg(w.table().total())
                     .arg(counted));
        std::printf("%s: %d cases in %lld weeks; counted %.3f s, built and drawn %.3f s (median of 3)\n",
                    split ? "split by 5 diagnoses" : "one series", counted, qlonglong(w.table().weeks.size()),
                    median(bare), median(drawn));
    }
    std::printf("load average at the end %s\n", qPrintable(load()));
    return 0;
}
