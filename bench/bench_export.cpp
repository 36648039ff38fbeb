// Saving a register grid as CSV, beside a bare walk over the same rows that
// reads every display text: what the file and its progress cost on top.
//   bench_export N [--db FILE] [--seed S]
// The database is made by toxbase-dbtool (--cases N --seed S) in a temporary
// folder, or in FILE, which is reused (only read) when it exists. The data
// source is the run's own (ODBCINI, ODBCSYSINI in the temporary folder).
#include "benchsupport.h"
#include "connection.h"
#include "datamodule2.h"
#include "dataset.h"
#include "datasource.h"
#include "dbgrid.h"
#include "desklocale.h"
#include "utf8locale.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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
    args.addHelpOption();
    args.process(app);
    registerOfArguments(args, tmp);

    QElapsedTimer t;
    std::fflush(stdout);

    Connection conn(QStringLiteral("ADOConnection1"));
    conn.setConnectionString(TDataModule2::ConnectionString);
    conn.openWith(QStringLiteral("desk"), QString());
    // The register's query as the data module has it.
    Dataset query(Dataset::Kind::Query, QStringLiteral("ADOQuery1"), &conn);
    query.addSql(QStringLiteral("SELECT *"));
    query.addSql(QStringLiteral("FROM T"));
    query.addSql(
        QStringLiteral("WHERE (((T.дата_отравления)>#1/12/1977#)) OR (((T.дата_отравления)<#1/12/2008#));"));
    DataSource source(QStringLiteral("DataSource2"));
    source.setDataset(&query);
    t.start();
    query.open();
    const int rows = query.recordCount(), fields = query.fieldCount();
    std::printf("ADOQuery1 opened in %.1f s: %d rows, %d fields\n", t.elapsed() / 1000.0, rows, fields);
    DBGrid grid;
    grid.setDataSource(&source);
    grid.resize(1000, 600);
    grid.show();
    grid.updateNow();
    query.moveTo(rows / 2);
    grid.updateNow();

    std::vector<double> walks, saves;
    qint64 chars = 0, bytes = 0;
    const QString out = tmp.filePath(QStringLiteral("register.csv"));
    grid.setSavePathQuestion(
        [&out](QWidget *, const QString &, const QString &, const QString &) { return out; });
    for (int i = 0; i < 3; ++i) {
        t.start();
        qint64 n = 0;
        for (int r = 0; r < rows; ++r)
            for (int f = 0; f < fields; ++f)
                n += query.rowDisplayText(r, f).size();
        walks.push_back(t.nsecsElapsed() / 1e9);
        chars = n;

        t.start();
        grid.saveAsCsv();
        saves.push_back(t.nsecsElapsed() / 1e9);
        bytes = QFileInfo(out).size();
        QFile::remove(out);
    }
    if (query.currentIndex() != rows / 2)
        fail(QStringLiteral("the current row moved"));
    const double walk = median(walks), save = median(saves);
    std::printf("save as CSV   %.2f s   bare walk %.2f s   ratio %.2fx   (goal <= 3x; medians of 3; "
                "%d rows, %.1f M characters read, %.1f MB written)\n",
                save, walk, walk > 0 ? save / walk : 0.0, rows, chars / 1e6, bytes / 1e6);
    return 0;
}
