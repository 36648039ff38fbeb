// «Импорт случаев…» at size: a CSV file of N cases (every field of the
// register, dates in two forms, diagnoses by name and by key) read, checked
// and stored, beside a bare batched insert of the same rows in the same run
// as the reference.
//   bench_import [cases=100000]
// The backend is TOXBASE_TEST_BACKEND's (sqlite, or postgres on the cluster
// of scripts/pg-cluster), as for the tests.
#include "caseimport.h"
#include "caseimportwindow.h"
#include "connection.h"
#include "datamodule2.h"
#include "desklocale.h"
#include "testdb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

namespace
{
// Status 1 marks a run that broke; a run that merely missed its goal ends with 2 at the close of
// main.
[[noreturn]] void fail(const QString &message)
{
    std::fprintf(stderr, "bench_import: %s\n", qPrintable(message));
    std::exit(1);
}

// Rows now in T, or -1 when the query gives no row. T may hold cases before the import, so main
// compares differences between two calls, never the bare number.
int count(Connection &conn)
{
    QSqlQuery q = conn.select(QStringLiteral("SELECT COUNT(*) FROM T"));
    return q.next() ? q.value(0).toInt() : -1;
}
} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so the variable has to be
    // set first; the windows then need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    useDeskLocale();
    const int cases = argc > 1 ? atoi(argv[1]) : 100000;
    TestDb db(TestDb::Fill::Demo);
    Connection conn(QStringLiteral("ADOConnection1"));
    conn.setConnectionString(TDataModule2::ConnectionString);
    conn.openWith(QString(), QString());

    QStringList names;
    {
        QSqlQuery q = conn.select(QStringLiteral("SELECT ID, Название FROM diagnoz ORDER BY ID"));
        while (q.next())
            names << q.value(1).toString();
    }
    // The rows below take i modulo names.size(), which an empty list would turn into a division by
    // zero.
    if (names.isEmpty())
        fail(QStringLiteral("no diagnoses"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cases.csv"));
    {
        QString text = QStringLiteral("Код_болезни;№_извещения;часть;дата_документа;дата_отравления;"
                                      "дата_поступления;диагноз;обстоятельства_отравления;вх_номер;"
                                      "ФИО_больного;адрес_части;исх_номер\r\n");
        // Even rows give the diagnosis by key, odd ones by name. Keys are written as 1 to
        // names.size(), so the IDs of diagnoz have to run from 1 without gaps. The dates repeat
        // after 3000 days, from 2000-01-01 to 2008-03-18.
        for (int i = 0; i < cases; ++i) {
            const QDate d = QDate(2000, 1, 1).addDays(i % 3000);
            const QString diagnosis = i % 2 ? names[i % names.size()] : QString::number(1 + i % names.size());
            // Each arg() fills the lowest marker left, so the arguments must follow the numbers;
            // %3 stands twice and both places get the same value. For i = 1 the dates read
            // 02.01.2000, 01/02/2000 and 03.01.2000 10:30. The quoted field holds a semicolon and
            // doubled quotes, so a plain split at semicolons would break the row.
            text +=
                QStringLiteral("%1;%2;в/ч %3;%4;%5;%6 10:30;Отравление;\"Выпил; \"\"жидкость\"\"\";%7;"
                               "Больной Пётр %8;г. Москва, ул. Ленина, %3;%9\r\n")
                    .arg(diagnosis)
                    .arg(i)
                    .arg(i % 500)
                    .arg(d.toString(QStringLiteral("dd.MM.yyyy")), d.toString(QStringLiteral("MM/dd/yyyy")),
                         d.addDays(1).toString(QStringLiteral("dd.MM.yyyy")))
                    .arg(i * 2)
                    .arg(i)
                    .arg(i * 3);
        }
        // The block's end closes the file and flushes its buffer, before its size is printed and
        // the import reads it.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0)
            fail(QStringLiteral("cannot write ") + path);
    }
    std::printf("backend %s, file of %d cases, %.1f MB\n", db.isPostgres() ? "PostgreSQL" : "SQLite", cases,
                QFile(path).size() / 1e6);

    // The import: read, check, store.
    const int before = count(conn);
    QElapsedTimer all, t;
    // `all` runs through the three stages, while t.restart() returns one stage's time and starts
    // the next, leaving no gap between them.
    all.start();
    t.start();
    caseimport::Import im;
    im.readFile(path);
    const double readS = t.restart() / 1000.0;
    im.check(&conn);
    const double checkS = t.restart() / 1000.0;
    // One refused row ends the run: the timings, and the reference that reuses these values, are
    // meant for all the cases.
    if (im.acceptedCount() != cases)
        fail(QStringLiteral("refused: %1, first: %2")
                 .arg(im.refusals().size())
                 .arg(im.refusals().isEmpty() ? QString() : im.refusals().first().reason));
    if (!im.store(&conn, [](int) { return true; }))
        fail(QStringLiteral("store stopped"));
    const double storeS = t.restart() / 1000.0;
    const double importS = all.elapsed() / 1000.0;
    if (count(conn) != before + cases)
        fail(QStringLiteral("stored %1 rows, not %2").arg(count(conn) - before).arg(cases));

    // The reference: the same checked values bound into the same batched
    // INSERT, in one transaction, with nothing read, parsed or checked.
    t.restart();
    {
        QSqlDatabase sql = conn.database();
        const QList<caseimport::Field> &fields = caseimport::fields();
        QStringList cols, marks;
        for (const caseimport::Field &f : fields) {
            cols << conn.dialect().quoteIdentifier(f.name);
            marks << QStringLiteral("?");
        }
        const int rows = 50;
        QStringList tuples;
        for (int i = 0; i < rows; ++i)
            tuples << u'(' + marks.join(u',') + u')';
        const QString stmt =
            QStringLiteral("INSERT INTO T (%1) VALUES %2").arg(cols.join(u','), tuples.join(u','));
        sql.transaction();
        QSqlQuery q(sql);
        if (!q.prepare(stmt))
            fail(q.lastError().text());
        // Only whole batches go in: 120 cases would give r = 0 and 50, so 100 rows. The default
        // 100000 makes 2000 executions of the one prepared statement.
        for (int r = 0; r + rows <= cases; r += rows) {
            // Counts placeholders across the whole batch, row by row in the order of `cols`: field
            // f of row k is bound at k * fields.size() + f.
            int at = 0;
            for (int k = 0; k < rows; ++k)
                for (int f = 0; f < fields.size(); ++f)
                    q.bindValue(at++, conn.dialect().toStorage(im.value(r + k, f)));
            if (!q.exec())
                fail(q.lastError().text());
        }
        sql.commit();
    }
    // Taken after the block, so preparing the statement and the commit are counted too.
    const double referenceS = t.elapsed() / 1000.0;

    // The window as the desk uses it: the file opened (read, checked, the
    // preview's repeats looked up), «Загрузить» under its progress dialog,
    // the register read again.
    double windowOpenS = 0, windowLoadS = 0;
    {
        // A message from the data module ends the benchmark through fail().
        TDataModule2 dm(dataSourceLogin, [](const QString &m) { fail(m); });
        CaseImportWindow w(&dm);
        w.show();
        // Counted afresh, since the reference has added its own copy of the rows to T; done before
        // the clock restarts, so it is not timed.
        const int stored = count(conn);
        t.restart();
        w.openFile(path);
        windowOpenS = t.restart() / 1000.0;
        w.LoadButton->click();
        windowLoadS = t.elapsed() / 1000.0;
        // Also shows that the rows were in T by the time click() returned, so the load time covers
        // the storing.
        if (count(conn) != stored + cases)
            fail(QStringLiteral("the window stored %1 rows, not %2").arg(count(conn) - stored).arg(cases));
    }

    std::printf("%-32s %7.2f s\n", "read and split the file", readS);
    std::printf("%-32s %7.2f s\n", "check every cell", checkS);
    std::printf("%-32s %7.2f s\n", "store (one transaction)", storeS);
    std::printf("%-32s %7.2f s  (goal <= 10 s) %s\n", "import in all", importS,
                importS <= 10 ? "ok" : "SLOW");
    std::printf("%-32s %7.2f s\n", "reference: bare batched insert", referenceS);
    std::printf("%-32s %7.2f s\n", "window: open and check the file", windowOpenS);
    std::printf("%-32s %7.2f s\n", "window: store, register re-read", windowLoadS);
    const double windowS = windowOpenS + windowLoadS;
    std::printf("%-32s %7.2f s  (goal <= 10 s) %s\n", "window in all", windowS,
                windowS <= 10 ? "ok" : "SLOW");
    // Both the bare import and the window must keep within 10 s, whatever number of cases was
    // asked for.
    return importS <= 10 && windowS <= 10 ? 0 : 2;
}
