// build/bench/bench_journal [cases] [posts] [rounds]: what the journal of changes
// costs a post of the register. The same data module posts edits of two
// fields and new cases with the journal's triggers in place and without them
// (dropped and made again between rounds, alternated), on SQLite or, with
// TOXBASE_TEST_BACKEND=postgres and the test cluster, on PostgreSQL. A third
// pair of figures is the edit as the clerk sees it: posted with the register
// window bound to the data module, until the window has painted the change.
#include "datamodule2.h"
#include "dbsetup.h"
#include "testdb.h"
#include "tform1.h"
#include "windowset.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>
#include <cstdlib>

namespace
{

void setJournal(QSqlDatabase db, bool on)
{
    // The server's trigger is switched, not dropped: dropping would wait for
    // the register's reader to let go of the table.
    if (dbsetup::flavourOf(db) == dbsetup::Flavour::PostgreSQL) {
        QSqlQuery q(db);
        const QString sql = QStringLiteral("ALTER TABLE T %1 TRIGGER jr_T").arg(on ? "ENABLE" : "DISABLE");
        if (!q.exec(sql)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
            std::exit(1);
        }
        return;
    }
    if (on) {
        dbsetup::upgradeJournal(db, QStringLiteral(TOXBASE_SCHEMA_PATH));
        return;
    }
    QStringList drops;
    {
        QSqlQuery q(db);
        q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND tbl_name = 'T'"));
        while (q.next())
            drops << QStringLiteral("DROP TRIGGER %1").arg(q.value(0).toString());
    }
    for (const QString &sql : drops) {
        QSqlQuery q(db);
        if (!q.exec(sql)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
            std::exit(1);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int cases = argc > 1 ? atoi(argv[1]) : 20000;
    const int posts = argc > 2 ? atoi(argv[2]) : 200;
    const int rounds = argc > 3 ? atoi(argv[3]) : 10;

    QElapsedTimer t;
    t.start();
    TestDb db(TestDb::Fill::Cases, cases);
    std::printf("%s: %d cases, made in %.1f s\n", db.isPostgres() ? "PostgreSQL" : "SQLite", cases,
                t.elapsed() / 1000.0);
    TDataModule2 dm([](QString &, QString &) { return true; },
                    [](const QString &m) { std::fprintf(stderr, "%s\n", qPrintable(m)); });
    Dataset *ds = dm.ADOTable1;
    // Every result read to its end, as the program has them a few seconds
    // after its start: a reader still open would hold SQLite's WAL from
    // being checkpointed, and every post would grow slower.
    for (Dataset *d : dm.datasets())
        d->readAll();
    QSqlDatabase conn = dm.ADOConnection1->database();

    int serial = 0;
    // An edit of two fields of the current case, posted, row after row.
    const auto edits = [&] {
        ds->first();
        t.restart();
        for (int i = 0; i < posts; ++i) {
            ds->edit();
            ds->setValue(QStringLiteral("часть"), QStringLiteral("в/ч %1").arg(++serial));
            ds->setValue(QStringLiteral("исх_номер"), QString::number(serial));
            ds->post();
            ds->next();
        }
        return double(t.nsecsElapsed()) / 1e6 / posts;
    };
    // A new case of three fields, posted.
    const auto inserts = [&] {
        t.restart();
        for (int i = 0; i < posts; ++i) {
            ds->append();
            ds->setValue(QStringLiteral("ФИО_больного"), QStringLiteral("Больной %1").arg(++serial));
            ds->setValue(QStringLiteral("часть"), QStringLiteral("в/ч %1").arg(serial));
            ds->setValue(QStringLiteral("исх_номер"), QString::number(serial));
            ds->post();
        }
        return double(t.nsecsElapsed()) / 1e6 / posts;
    };

    double sums[2][3] = {{0, 0, 0}, {0, 0, 0}}; // [journal][edit, insert, edit in the window]
    // The register grows with every round: each side goes first in half of
    // them, so that neither gets the smaller one.
    for (int round = 0; round < rounds; ++round) {
        for (bool on : {round % 2 == 1, round % 2 == 0}) {
            setJournal(conn, on);
            const double e = edits();
            const double n = inserts();
            sums[on][0] += e;
            sums[on][1] += n;
            std::printf("round %d, %-16s edit %.3f ms, new case %.3f ms a post\n", round + 1,
                        on ? "with journal:" : "without journal:", e, n);
        }
    }
    // The same edit in the register window, shown: the post and the paint of
    // what it changed in the grid and editors.
    WindowSet windows;
    auto *form1 = new TForm1(&windows);
    windows.Form1 = form1;
    windows.DataModule2 = &dm;
    form1->attachDataModule(&dm);
    form1->resize(1200, 800);
    form1->show();
    QApplication::processEvents();
    const auto windowEdits = [&] {
        ds->first();
        QApplication::processEvents();
        qint64 ns = 0;
        for (int i = 0; i < posts; ++i) {
            ds->edit();
            ds->setValue(QStringLiteral("часть"), QStringLiteral("в/ч %1").arg(++serial));
            ds->setValue(QStringLiteral("исх_номер"), QString::number(serial));
            QApplication::processEvents();
            t.restart();
            ds->post();
            QApplication::processEvents(); // the controls' updates, painted
            ns += t.nsecsElapsed();
            ds->next();
            QApplication::processEvents();
        }
        return double(ns) / 1e6 / posts;
    };

    // Bound controls make every post of the dataset dearer; the rounds above
    // ran without them.
    for (int round = 0; round < rounds; ++round) {
        for (bool on : {round % 2 == 1, round % 2 == 0}) {
            setJournal(conn, on);
            const double w = windowEdits();
            sums[on][2] += w;
            std::printf("round %d, %-16s edit in the register window %.3f ms a post\n", round + 1,
                        on ? "with journal:" : "without journal:", w);
        }
    }
    const double edit0 = sums[0][0] / rounds, edit1 = sums[1][0] / rounds;
    const double new0 = sums[0][1] / rounds, new1 = sums[1][1] / rounds;
    std::printf("mean edit of two fields: %.3f ms without, %.3f ms with the journal (%.2f x)\n", edit0, edit1,
                edit1 / edit0);
    std::printf("mean new case:           %.3f ms without, %.3f ms with the journal (%.2f x)\n", new0, new1,
                new1 / new0);
    const double win0 = sums[0][2] / rounds, win1 = sums[1][2] / rounds;
    std::printf("mean edit in the window: %.3f ms without, %.3f ms with the journal (%.2f x)\n", win0, win1,
                win1 / win0);
    std::printf("journal rows: %s\n",
                qPrintable(db.scalar(QStringLiteral("SELECT COUNT(*) FROM журнал_изменений")).toString()));
    return 0;
}
