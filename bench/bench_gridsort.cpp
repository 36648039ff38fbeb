// Sorting and filtering the register grid as the user does (a click on a
// column's title, text typed into the Ctrl+F line), beside a bare reference
// on the same rows: std::sort of one column's raw texts, a plain walk
// folding and searching them on one thread.
//   bench_gridsort N [--db FILE] [--seed S]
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
#include "textfold.h"
#include "utf8locale.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace bench;

namespace
{
constexpr int Runs = 3;

template <typename F> double medianOf(F run)
{
    std::vector<double> times;
    QElapsedTimer t;
    for (int i = 0; i < Runs; ++i) {
        t.start();
        run(i);
        times.push_back(t.nsecsElapsed() / 1e9);
    }
    return median(times);
}
} // namespace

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
    std::printf("load %s, locale %s\n", qPrintable(load()), qPrintable(QLocale().name()));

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
    QElapsedTimer t;
    t.start();
    query.open();
    const int rows = query.recordCount();
    std::printf("ADOQuery1 opened in %.1f s: %d rows, %d fields\n", t.elapsed() / 1000.0, rows,
                query.fieldCount());
    DBGrid grid;
    grid.setDataSource(&source);
    grid.resize(1000, 600);
    grid.show();
    grid.updateNow();
    query.moveTo(rows / 2);
    grid.updateNow();

    // What a click on a title costs, the grid caught up.
    const QStringList sortFields = {QStringLiteral("Код_записи"),      QStringLiteral("Код_болезни"),
                                    QStringLiteral("дата_отравления"), QStringLiteral("ФИО_больного"),
                                    QStringLiteral("диагноз"),         QStringLiteral("адрес_части")};
    for (const QString &name : sortFields) {
        const int field = query.fieldIndex(name);
        if (field < 0)
            fail(QStringLiteral("no field %1").arg(name));
        const double s = medianOf([&](int i) {
            query.sortByField(field, i % 2 ? Qt::DescendingOrder : Qt::AscendingOrder);
            grid.updateNow();
        });
        std::printf("sort %s %.3f s (goal <= 1 s; median of %d, both ways)\n", qPrintable(name), s, Runs);
    }
    query.clearSortAndFilter();

    // The reference: one text column's raw values sorted by their bytes on one thread.
    const int nameField = query.fieldIndex(QStringLiteral("ФИО_больного"));
    std::vector<std::string> names;
    names.reserve(size_t(rows));
    for (int r = 0; r < rows; ++r)
        names.push_back(query.rowValue(r, nameField).toString().toStdString());
    const double ref = medianOf([&](int) {
        std::vector<std::string> v = names;
        std::sort(v.begin(), v.end());
    });
    std::printf("reference: std::sort of %d raw UTF-8 names (bytes order) %.3f s\n", rows, ref);

    // Typed into the filter line: each text as a whole (Enter), then Esc.
    QLineEdit *line = grid.filterLine();
    const QStringList texts = {QStringLiteral("црб"), QStringLiteral("ов"), QStringLiteral("иванов"),
                               QStringLiteral("2004"), QStringLiteral("жжжж")};
    for (const QString &text : texts) {
        int kept = 0;
        const double f = medianOf([&](int) {
            grid.openFilter();
            line->setText(text); // more rows than are filtered as typed: waits for the pause
            grid.updateNow();
            if (query.textFilter() != text) {
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QApplication::sendEvent(line, &enter);
            }
            grid.updateNow();
            kept = query.recordCount();
            grid.endFilter();
        });
        std::printf("filter «%s» %.3f s, %d of %d rows kept, all rows back included (goal <= 1 s; median "
                    "of %d)\n",
                    qPrintable(text), f, kept, rows, Runs);
    }
    // The dataset alone, the grid not told.
    {
        DataSource quiet(QStringLiteral("DataSource9"));
        source.setDataset(nullptr);
        quiet.setDataset(&query);
        const double d =
            medianOf([&](int i) { query.setTextFilter(i % 2 ? QString() : QStringLiteral("црб")); });
        std::printf("Dataset::setTextFilter alone, «црб» and back %.3f s\n", d);
        query.clearSortAndFilter();
        source.setDataset(&query);
    }
    QString buffer;
    const QString needle = textfold::folded(QStringLiteral("црб"));
    int found = 0;
    const double walk = medianOf([&](int) {
        found = 0;
        for (const std::string &n : names) {
            buffer.truncate(0);
            textfold::appendFoldedUtf8(QByteArrayView(n.data(), qsizetype(n.size())), buffer);
            found += buffer.contains(needle);
        }
    });
    std::printf("reference: one thread folding and searching the %d names for «црб» %.3f s (%d found)\n",
                rows, walk, found);

    // A sort of the rows a filter kept.
    query.setTextFilter(QStringLiteral("ов"));
    const double sf = medianOf([&](int i) {
        query.sortByField(nameField, i % 2 ? Qt::DescendingOrder : Qt::AscendingOrder);
        grid.updateNow();
    });
    std::printf("sort ФИО_больного of the %d rows «ов» keeps %.3f s\n", query.recordCount(), sf);
    t.start();
    query.refresh();
    grid.updateNow();
    std::printf("refresh back to the statement's order %.2f s\n", t.elapsed() / 1000.0);
    std::printf("load %s\n", qPrintable(load()));
    return 0;
}
