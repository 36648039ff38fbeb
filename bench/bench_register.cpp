// The register at size: the start-up pieces and the common moves of a desk on
// a large embedded database, each beside a reference measured in the same run.
//   bench_register N [--db FILE] [--seed S]
// The database is made by toxbase-dbtool (--cases N --seed S) in a temporary
// folder, or in FILE, which a later run reuses as it is. The data source is
// one of the run's own (ODBCINI, ODBCSYSINI in the temporary folder), never
// the user's.
#include "benchsupport.h"
#include "datamodule2.h"
#include "dbgrid.h"
#include "desklocale.h"
#include "queryrunner.h"
#include "report.h"
#include "startup.h"
#include "tform1.h"
#include "tform13.h"
#include "tform14.h"
#include "utf8locale.h"

#include <QApplication>
#include <QBuffer>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTranslator>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <vector>

namespace
{
using namespace bench;

// Bytes the allocator has handed out and not got back, mapped blocks included:
// what the program holds, unlike the RSS, which keeps freed pages.
double heapBytes()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks) + double(m.hblkhd);
}

// A "VmHWM:"-style line of /proc/self/status, in bytes.
double statusBytes(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble() * 1024;
    return 0;
}

// From here on VmHWM counts from the RSS of now.
void resetPeakMemory()
{
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (!f.open(QIODevice::WriteOnly) || f.write("5") != 1)
        std::fprintf(stderr, "bench_register: cannot reset the RSS high-water mark; it counts from the "
                             "start of the run\n");
}

bool desk(QString &user, QString &)
{
    user = QStringLiteral("desk");
    return true;
}

void reportFailure(const QString &message)
{
    std::fprintf(stderr, "bench_register: the program reports: %s\n", qPrintable(message));
}

// The statement a dataset runs when it opens, as it reaches the driver.
QString openingStatement(const Dataset *ds)
{
    const QString sql = ds->kind() == Dataset::Kind::Table
                            ? QStringLiteral("SELECT * FROM ") + ds->tableName()
                            : ds->sqlText();
    return ds->connection()->dialect().rewrite(sql);
}

QVariant scalar(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql) || !q.next())
        fail(QStringLiteral("%1: %2").arg(sql, q.lastError().text()));
    return q.value(0);
}

// The raw size of the register: every value of T as text, in bytes.
double registerBytes(const QSqlDatabase &db, const Dataset *t)
{
    QStringList terms;
    for (const FieldDef &f : t->fields())
        terms << QStringLiteral("total(length(CAST(\"%1\" AS BLOB)))").arg(f.name);
    return scalar(db,
                  QStringLiteral("SELECT ") + terms.join(QStringLiteral(" + ")) + QStringLiteral(" FROM T"))
        .toDouble();
}

int countRows(Dataset *ds)
{
    return QueryRunner::CountRows(ds).toInt();
}

void line(const char *measure, const QString &text)
{
    std::printf("%-24s %s\n", measure, qPrintable(text));
    std::fflush(stdout);
}

QString mb(double bytes)
{
    return QString::number(bytes / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
}

// The real start-up on the demo database, from before the data module to the
// main window on the screen: the seconds in all and those of Startup::create().
std::pair<double, double> startUpOnce()
{
    QElapsedTimer t;
    t.start();
    Startup startup(desk);
    if (!startup.create())
        fail(QStringLiteral("start-up failed"));
    const double created = t.nsecsElapsed() / 1e9;
    TForm1 *f = startup.windows().Form1;
    f->show();
    if (!QTest::qWaitForWindowExposed(f))
        fail(QStringLiteral("the main window was not shown"));
    return {t.nsecsElapsed() / 1e9, created};
}

// The child run: the start-up of a fresh program, then once more in the same
// process (fonts, styles and the driver loaded already); prints both.
int mainWindowOnDemo()
{
    QTranslator qtRu;
    if (qtRu.load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtRu);
    const auto [first, created] = startUpOnce();
    const double again = startUpOnce().first;
    std::printf("%.4f %.4f %.4f\n", first, created, again);
    return 0;
}

// The offscreen platform's note on every window shown says nothing here.
QtMessageHandler previousHandler = nullptr;
void quietPlatform(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("does not support propagateSizeHints")))
        return;
    previousHandler(type, context, message);
}

} // namespace

int main(int argc, char **argv)
{
    // The run's own data sources and configuration, never the user's; the
    // child runs inherit them.
    QTemporaryDir tmp;
    runOffscreen(tmp);
    previousHandler = qInstallMessageHandler(quietPlatform);
    QApplication app(argc, argv);
    ensureUtf8Ctype();
    useDeskLocale();

    QCommandLineParser args;
    addRegisterArguments(args);
    // Internal: the start-up on the demo database, run in a process of its own.
    args.addOption({QStringLiteral("main-window-on-demo"), QStringLiteral("(internal)")});
    args.addHelpOption();
    args.process(app);
    if (args.isSet(QStringLiteral("main-window-on-demo")))
        return mainWindowOnDemo();
    const int cases = registerOfArguments(args, tmp).cases;

    QElapsedTimer t;
    std::printf("load average at the start %s (%d processors)\n", qPrintable(load()),
                QThread::idealThreadCount());
    std::fflush(stdout);

    // ---- opening the data module, against bare fetches of its statements
    std::vector<double> opens;
    QStringList statements;
    for (int i = 0; i < 3; ++i) {
        t.start();
        auto dm = std::make_unique<TDataModule2>(desk, reportFailure);
        opens.push_back(t.nsecsElapsed() / 1e9);
        if (dm->loginCancelled() || !dm->ADOConnection1->isOpen())
            fail(QStringLiteral("the data module did not connect"));
        if (statements.isEmpty())
            for (const Dataset *ds : dm->datasets())
                statements << openingStatement(ds);
    }
    int registered = 0;
    long fetchedRows = 0;
    std::vector<double> fetches;
    {
        Connection conn(QStringLiteral("ADOConnection1"));
        conn.setConnectionString(TDataModule2::ConnectionString);
        conn.openWith(QStringLiteral("desk"), QString());
        registered = scalar(conn.database(), QStringLiteral("SELECT count(*) FROM T")).toInt();
        for (int i = 0; i < 3; ++i) {
            double sum = 0;
            for (const QString &sql : std::as_const(statements)) {
                t.start();
                QSqlQuery q(conn.database());
                q.setForwardOnly(true);
                if (!q.exec(sql))
                    fail(QStringLiteral("%1: %2").arg(sql, q.lastError().text()));
                long n = 0;
                while (q.next())
                    ++n;
                sum += t.nsecsElapsed() / 1e9;
                if (i == 0)
                    fetchedRows += n;
            }
            fetches.push_back(sum);
        }
    }
    if (registered != cases)
        std::printf("note: the database holds %d cases, not %d\n", registered, cases);
    {
        const double open = median(opens), fetch = median(fetches);
        line("open data module", QStringLiteral("%1 s   bare fetches %2 s   ratio %3x   (medians of 3; "
                                                "%4 statements, %5 rows)")
                                     .arg(open, 0, 'f', 2)
                                     .arg(fetch, 0, 'f', 2)
                                     .arg(open / fetch, 0, 'f', 2)
                                     .arg(statements.size())
                                     .arg(fetchedRows));
    }

    // ---- the real start-up on the register: every window as the program makes them
    resetPeakMemory();
    Startup startup(desk);
    t.start();
    if (!startup.create())
        fail(QStringLiteral("start-up failed"));
    TForm1 *form1 = startup.windows().Form1;
    TDataModule2 *dm = startup.windows().DataModule2;
    form1->resize(1280, 800);
    form1->show();
    if (!QTest::qWaitForWindowExposed(form1))
        fail(QStringLiteral("the main window was not shown"));
    const double startS = t.nsecsElapsed() / 1e9;
    {
        const double peak = statusBytes("VmHWM"), heap = heapBytes();
        const double raw = registerBytes(dm->ADOConnection1->database(), dm->ADOTable1);
        line("peak memory", QStringLiteral("%1 (VmHWM; heap in use %2)   values of T %3   ratio %4x "
                                           "(heap %5x)   [start-up on it %6 s]")
                                .arg(mb(peak), mb(heap), mb(raw))
                                .arg(peak / raw, 0, 'f', 2)
                                .arg(heap / raw, 0, 'f', 2)
                                .arg(startS, 0, 'f', 2));
    }

    // ---- CountRows over ADOQuery1 with its windows bound, against an unbound one
    {
        std::vector<double> bound, unbound;
        int rows = 0, bareRows = 0;
        for (int i = 0; i < 3; ++i) {
            t.start();
            rows = countRows(dm->ADOQuery1);
            bound.push_back(t.nsecsElapsed() / 1e9);
        }
        {
            TDataModule2 bare(desk, reportFailure);
            for (int i = 0; i < 3; ++i) {
                t.start();
                bareRows = countRows(bare.ADOQuery1);
                unbound.push_back(t.nsecsElapsed() / 1e9);
            }
        }
        malloc_trim(0);
        const double withControls = rows / median(bound), without = bareRows / median(unbound);
        line("CountRows ADOQuery1", QStringLiteral("%1 M rows/s   no controls %2 M rows/s   ratio %3x   "
                                                   "(%4 rows, medians of 3)")
                                        .arg(withControls / 1e6, 0, 'f', 2)
                                        .arg(without / 1e6, 0, 'f', 2)
                                        .arg(without / withControls, 0, 'f', 2)
                                        .arg(rows));
    }

    // ---- a click on another diagnosis in the main window
    {
        DBGrid *diagnoses = form1->DBGrid2;
        DBGrid *registerGrid = form1->DBGrid1;
        Dataset *t1 = dm->ADOTable1;
        const int codeColumn = t1->fieldIndex(QStringLiteral("Код_болезни"));
        const int visible =
            diagnoses->viewport()->height() / diagnoses->verticalHeader()->defaultSectionSize();
        const int count = std::min({dm->ADOTable2->recordCount(), visible, 6});
        std::vector<double> clicks;
        QStringList shown;
        QCoreApplication::processEvents();
        for (int i = 0; i < count; ++i) {
            // From the second row on, then the first again: each a diagnosis other than the current one.
            const int row = (i + 1) % count;
            if (row == dm->ADOTable2->currentIndex())
                continue;
            const QRect cell = diagnoses->visualRect(diagnoses->model()->index(row, 0));
            t.start();
            QTest::mouseClick(diagnoses->viewport(), Qt::LeftButton, {}, cell.center());
            auto updated = [&] {
                if (dm->ADOTable2->currentIndex() != row)
                    return false;
                auto *model = registerGrid->model();
                if (model->rowCount() != t1->recordCount())
                    return false;
                if (t1->recordCount() == 0)
                    return true;
                return registerGrid->currentIndex().row() == t1->currentIndex() &&
                       model->index(0, codeColumn).data().toString() ==
                           dm->ADOTable2->value(QStringLiteral("ID")).toString();
            };
            while (!updated()) {
                QCoreApplication::processEvents();
                if (t.elapsed() > 60000)
                    fail(QStringLiteral("the register did not follow the diagnosis"));
            }
            QCoreApplication::processEvents(); // the paint it asked for
            clicks.push_back(t.nsecsElapsed() / 1e9);
            shown << QString::number(t1->recordCount());
        }
        const auto [lo, hi] = std::minmax_element(clicks.begin(), clicks.end());
        line("diagnosis click",
             QStringLiteral("%1 s   (median of %2 clicks, %3-%4 s; %5 rows shown)   (goal 0.05 s)")
                 .arg(median(clicks), 0, 'f', 3)
                 .arg(clicks.size())
                 .arg(*lo, 0, 'f', 3)
                 .arg(*hi, 0, 'f', 3)
                 .arg(shown.join(u'/')));
    }

    // ---- the period report of 100 000 cases, generated as Preview and Print generate it
    {
        // The period from before the first case to the day after the 100 000th,
        // set through the period window as the user sets it.
        QDate last(2100, 1, 1);
        {
            QSqlQuery q(dm->ADOConnection1->database());
            q.setForwardOnly(true);
            if (q.exec(QStringLiteral("SELECT substr(дата_отравления, 1, 10) FROM T WHERE дата_отравления IS "
                                      "NOT NULL ORDER BY дата_отравления LIMIT 1 OFFSET 99999")) &&
                q.next())
                last = QDate::fromString(q.value(0).toString(), QStringLiteral("yyyy-MM-dd"));
        }
        auto *form14 = qobject_cast<TForm14 *>(startup.windows().window(QStringLiteral("Form14")));
        auto *form13 = qobject_cast<TForm13 *>(startup.windows().window(QStringLiteral("Form13")));
        if (!form13 || !form14 || !last.isValid())
            fail(QStringLiteral("no period report window"));
        form14->Edit1->setText(QStringLiteral("1/1/1900"));
        const QDate end = last.addDays(1);
        form14->Edit2->setText(QueryRunner::typedDate(end));
        form14->Button1Click();
        const int reported = dm->ADOQuery1->recordCount();

        std::vector<double> times;
        int pages = 0;
        double heapPerPage = 0, savedPerPage = 0;
        for (int i = 0; i < 3; ++i) {
            malloc_trim(0);
            const double before = heapBytes();
            t.start();
            std::optional<report::ReportPages> generated = form13->QuickRep1->generate();
            times.push_back(t.nsecsElapsed() / 1e9);
            if (!generated || generated->count() == 0)
                fail(QStringLiteral("the report made no pages"));
            pages = generated->count();
            if (i == 0) {
                heapPerPage = (heapBytes() - before) / pages;
                QBuffer saved;
                saved.open(QIODevice::WriteOnly);
                generated->write(&saved);
                savedPerPage = double(saved.size()) / pages;
            }
        }
        line("period report", QStringLiteral("%1 pages/s   %2 KB a page held (%3 KB saved)   (%4 pages of %5 "
                                             "cases, median of 3)   (goal >= 4000 pages/s, <= 16 KB/page)")
                                  .arg(pages / median(times), 0, 'f', 0)
                                  .arg(heapPerPage / 1024, 0, 'f', 1)
                                  .arg(savedPerPage / 1024, 0, 'f', 1)
                                  .arg(pages)
                                  .arg(reported));
    }

    // ---- the main window after login on the demo database, each start-up a
    // program of its own (a data source is read once per process)
    {
        const QString demoDir = tmp.filePath(QStringLiteral("demo"));
        QDir().mkpath(demoDir);
        const QString demoIni = QDir(demoDir).filePath(QStringLiteral("odbc.ini"));
        writeFile(demoIni, dataSourceEntry(QDir(demoDir).filePath(QStringLiteral("toxbase.sqlite"))));
        runDbtool(demoIni, {QStringLiteral("--demo")});
        std::vector<double> starts, creates, again;
        for (int i = 0; i < 3; ++i) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("ODBCINI"), demoIni);
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--main-window-on-demo")});
            if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit ||
                child.exitCode() != 0)
                fail(QStringLiteral("the start-up on the demo database failed"));
            const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
            starts.push_back(figures.value(0).toDouble());
            creates.push_back(figures.value(1).toDouble());
            again.push_back(figures.value(2).toDouble());
        }
        line("main window after login",
             QStringLiteral("%1 s   (demo database, fresh program, median of 3: %2 s in Startup::create(), "
                            "the rest showing it; %3 s for a second start-up in the same process)   "
                            "(keep <= 0.5 s)")
                 .arg(median(starts), 0, 'f', 3)
                 .arg(median(creates), 0, 'f', 3)
                 .arg(median(again), 0, 'f', 3));
    }
    std::printf("load average at the end %s\n", qPrintable(load()));
    return 0;
}
