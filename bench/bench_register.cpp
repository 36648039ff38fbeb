// The register at size: the start-up pieces and the common moves of a desk on
// a large database, each beside a reference measured in the same run.
//   bench_register N [--db FILE|NAME] [--seed S] [--pg] [--desks K]
// The database is made by toxbase-dbtool (--cases N --seed S): on SQLite in a
// temporary folder, or in FILE, which a later run reuses as it is; with --pg
// on the PostgreSQL server of TOXBASE_TEST_PG_HOST and TOXBASE_TEST_PG_PORT
// (scripts/pg-cluster), a database of the run's own that is dropped at the
// end, or NAME, kept and reused. The data source is one of the run's own
// (ODBCINI, ODBCSYSINI in the temporary folder), never the user's.
//
// The start of a desk is timed black-box: a child run of this program starts
// as the program does (the login window answered and accepted, Startup::run())
// and says when the register's first screen was painted and when every
// dataset was read.
#include "benchsupport.h"
#include "datamodule2.h"
#include "dbgrid.h"
#include "desklocale.h"
#include "logindialog.h"
#include "queryrunner.h"
#include "readscheduler.h"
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
#include <QHash>
#include <QHeaderView>
#include <QInputDevice>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTranslator>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <malloc.h>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
using namespace bench;

// Rows of each statement a bare first screen fetches, for the reference.
constexpr int BareFirstRows = 100;
// The register the first screen at N is compared with.
constexpr int ReferenceCases = 10000;

// Nanoseconds of the system's monotonic clock: the same clock in every
// process, so a child's moments compare with the parent's.
qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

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

// The login a desk gives: any name on SQLite, the data source's own user on
// the test server (trusted there).
QString g_user = QStringLiteral("desk");

bool desk(QString &user, QString &password)
{
    user = g_user;
    password.clear();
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

void exec(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        fail(QStringLiteral("%1: %2").arg(sql, q.lastError().text()));
}

// The raw size of the register: every value of T as text, in bytes.
double registerBytes(const QSqlDatabase &db, const Dataset *t, bool pg)
{
    QStringList terms;
    for (const FieldDef &f : t->fields())
        terms << (pg ? QStringLiteral("coalesce(sum(octet_length(CAST(\"%1\" AS text))), 0)")
                     : QStringLiteral("total(length(CAST(\"%1\" AS BLOB)))"))
                     .arg(f.name);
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

QString secs(double s, int decimals = 3)
{
    return QString::number(s, 'f', decimals) + QStringLiteral(" s");
}

QString ms(double v)
{
    return QString::number(v, 'f', 1) + QStringLiteral(" ms");
}

// ---------------------------------------------------------------- the desk, black-box

// Wraps the first paint of the register grid's rows: the moment after it is
// done is the first screen.
class FirstPaint : public QObject
{
  public:
    FirstPaint(DBGrid *grid, std::function<void()> done) : m_grid(grid), m_done(std::move(done))
    {
        grid->viewport()->installEventFilter(this);
    }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::Paint || m_busy || !m_grid->model() || m_grid->model()->rowCount() == 0)
            return false;
        m_busy = true;
        QCoreApplication::sendEvent(o, e);
        m_busy = false;
        o->removeEventFilter(this);
        m_done();
        return true;
    }

  private:
    DBGrid *m_grid;
    std::function<void()> m_done;
    bool m_busy = false;
};

// Key presses that a thread of its own posts to the register grid at
// intervals, as a user's arrive whatever the program is doing; each is timed
// from its posting to the grid having handled it (its current row moved).
class KeyPresses : public QObject
{
  public:
    explicit KeyPresses(DBGrid *grid) : m_grid(grid) { grid->installEventFilter(this); }
    ~KeyPresses() override { stop(); }

    void start()
    {
        // Made here: an event made in the thread would make the keyboard
        // device there, a child of the application in another thread.
        const QInputDevice *keyboard = QInputDevice::primaryKeyboard();
        m_thread = std::thread([this, keyboard] {
            bool down = true;
            while (!m_stop.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(17));
                {
                    std::lock_guard lock(m_mutex);
                    m_posted.push_back({nowNs(), m_reading.load()});
                }
                // Down and Up in turn keep the current row near the top.
                QCoreApplication::postEvent(
                    m_grid, new QKeyEvent(QEvent::KeyPress, down ? Qt::Key_Down : Qt::Key_Up, Qt::NoModifier,
                                          0, 0, 0, QString(), false, 1, keyboard));
                down = !down;
            }
        });
    }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    void setReading(bool reading) { m_reading = reading; }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::KeyPress || m_busy)
            return false;
        Posted posted;
        {
            std::lock_guard lock(m_mutex);
            if (m_posted.empty())
                return false;
            posted = m_posted.front();
            m_posted.pop_front();
        }
        const int before = m_grid->currentIndex().row();
        m_busy = true;
        QCoreApplication::sendEvent(o, e);
        m_busy = false;
        const double latency = (nowNs() - posted.at) / 1e6;
        if (m_grid->currentIndex().row() == before)
            ++unmoved;
        (posted.reading ? whileReading : idle).push_back(latency);
        return true;
    }

    std::vector<double> whileReading, idle; // ms
    int unmoved = 0;

  private:
    DBGrid *m_grid;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    // A press counts as made while reading when reading was going on as it
    // was posted, however late it is handled.
    struct Posted {
        qint64 at = 0;
        bool reading = false;
    };
    std::deque<Posted> m_posted;
    std::atomic<bool> m_reading{true};
    bool m_busy = false;
};

QString joined(const std::vector<double> &v)
{
    QStringList parts;
    for (double x : v)
        parts << QString::number(x, 'f', 2);
    return parts.isEmpty() ? QStringLiteral("-") : parts.join(u',');
}

// The child run: the program's own start-up, its login window answered by
// `user` and accepted; prints the moments (monotonic ns) of the login
// accepted, Startup::create() done, the first screen painted and every
// dataset read, with the memory then. `keys`: key presses sent meanwhile.
int deskChild(const QString &user, bool keys)
{
    const qint64 started = nowNs();
    QTranslator qtRu;
    if (qtRu.load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtRu);
    // A desk that hangs (a message box nobody answers) fails the run.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        std::fprintf(stderr, "bench_register: the desk did not finish in time\n");
        std::_Exit(1);
    });
    watchdog.start(30 * 60 * 1000);

    qint64 shown = 0, login = 0, created = 0, first = 0, read = 0;
    QTimer answer;
    answer.setInterval(1);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *d = qobject_cast<LoginDialog *>(w);
            if (!d || !d->isVisible())
                continue;
            answer.stop();
            shown = nowNs();
            d->findChild<QLineEdit *>(QStringLiteral("UserNameEdit"))->setText(user);
            d->findChild<QLineEdit *>(QStringLiteral("PasswordEdit"))->clear();
            login = nowNs();
            QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("OKButton")), Qt::LeftButton);
            return;
        }
    });
    answer.start();

    Startup startup(
        [](QString &u, QString &p) { return LoginDialog::ask(QStringLiteral("ADOConnection1"), u, p); });
    if (!startup.create())
        fail(QStringLiteral("start-up failed"));
    created = nowNs();
    if (!login)
        fail(QStringLiteral("no login window was shown"));
    TForm1 *form1 = startup.windows().Form1;
    TDataModule2 *dm = startup.windows().DataModule2;
    ReadScheduler &scheduler = ReadScheduler::instance();
    auto anyReading = [dm] {
        const QList<Dataset *> all = dm->datasets();
        return std::any_of(all.begin(), all.end(), [](const Dataset *ds) { return ds->isReading(); });
    };

    std::unique_ptr<KeyPresses> presses;
    // The longest the event loop answered nothing from the first screen on
    // (a timer of a millisecond late), and when that ended.
    QTimer beat;
    qint64 lastBeat = 0, stall = 0, stallEnd = 0;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = nowNs();
        if (lastBeat && now - lastBeat > stall) {
            stall = now - lastBeat;
            stallEnd = now;
        }
        lastBeat = now;
    });
    bool done = false;
    auto finish = [&] {
        if (done || !first || !read || (presses && presses->idle.size() < 30))
            return;
        done = true;
        if (presses)
            presses->stop();
        qint64 rows = 0;
        for (const Dataset *ds : dm->datasets())
            rows += ds->rowsRead();
        std::printf("started=%lld shown=%lld login=%lld created=%lld first=%lld read=%lld hwm=%.0f heap=%.0f "
                    "rows=%lld keys_reading=%s keys_idle=%s unmoved=%d stall=%lld stall_end=%lld\n",
                    (long long)started, (long long)shown, (long long)login, (long long)created,
                    (long long)first, (long long)read, statusBytes("VmHWM"), heapBytes(), (long long)rows,
                    qPrintable(joined(presses ? presses->whileReading : std::vector<double>{})),
                    qPrintable(joined(presses ? presses->idle : std::vector<double>{})),
                    presses ? presses->unmoved : 0, (long long)stall, (long long)stallEnd);
        std::fflush(stdout);
        QTimer::singleShot(0, form1, &QWidget::close);
        watchdog.start(20000);
    };
    auto readDone = [&] {
        if (read || scheduler.isReading() || anyReading())
            return;
        read = nowNs();
        if (presses)
            presses->setReading(false);
        finish();
    };
    QObject::connect(&scheduler, &ReadScheduler::finished, readDone);
    QTimer poll; // the last presses, once all is read
    QObject::connect(&poll, &QTimer::timeout, finish);
    poll.start(20);
    FirstPaint painted(form1->DBGrid1, [&] {
        first = nowNs();
        if (keys) {
            presses = std::make_unique<KeyPresses>(form1->DBGrid1);
            presses->setReading(scheduler.isReading());
            presses->start();
            beat.start(1);
        }
        QTimer::singleShot(0, readDone);
    });
    QTimer::singleShot(0, readDone); // nothing may be left to read
    return startup.run();
}

struct Desk {
    qint64 spawned = 0;
    double toLogin = 0;   // from the process started to the login accepted
    double created = 0;   // login accepted → Startup::create() done
    double first = 0;     // login accepted → the first screen painted
    double read = 0;      // login accepted → every dataset read
    double fromSpawn = 0; // the process spawned → the first screen
    double readFromSpawn = 0;
    double hwm = 0, heap = 0;
    qint64 rows = 0;
    std::vector<double> keysReading, keysIdle;
    int unmoved = 0;
    double stall = 0;    // s
    double stallEnd = 0; // s after every dataset was read (before: negative)
};

// A desk started on the data source `odbcIni`, its configuration in a
// folder of its own.
std::unique_ptr<QProcess> startDesk(const QTemporaryDir &tmp, const QString &odbcIni, bool keys)
{
    static int count = 0;
    const QString config = tmp.filePath(QStringLiteral("desk-%1").arg(++count));
    QDir().mkpath(config);
    auto child = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ODBCINI"), odbcIni);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    child->setProcessEnvironment(env);
    child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList args{QStringLiteral("--desk-child"), QStringLiteral("--login-user"), g_user};
    if (keys)
        args << QStringLiteral("--keys");
    child->setProperty("spawned", nowNs());
    child->start(QCoreApplication::applicationFilePath(), args);
    return child;
}

std::vector<double> listOf(const QByteArray &text)
{
    std::vector<double> v;
    if (text != "-")
        for (const QByteArray &x : text.split(','))
            v.push_back(x.toDouble());
    return v;
}

Desk finishDesk(QProcess &child)
{
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        fail(QStringLiteral("a desk failed"));
    QHash<QByteArray, QByteArray> f;
    for (const QByteArray &pair : child.readAllStandardOutput().trimmed().split(' ')) {
        const qsizetype eq = pair.indexOf('=');
        f.insert(pair.left(eq), pair.mid(eq + 1));
    }
    auto at = [&](const char *key) { return f.value(key).toLongLong(); };
    Desk d;
    d.spawned = child.property("spawned").toLongLong();
    const qint64 login = at("login");
    d.toLogin = (login - at("started")) / 1e9;
    d.created = (at("created") - login) / 1e9;
    d.first = (at("first") - login) / 1e9;
    d.read = (at("read") - login) / 1e9;
    d.fromSpawn = (at("first") - d.spawned) / 1e9;
    d.readFromSpawn = (at("read") - d.spawned) / 1e9;
    d.hwm = f.value("hwm").toDouble();
    d.heap = f.value("heap").toDouble();
    d.rows = at("rows");
    d.keysReading = listOf(f.value("keys_reading"));
    d.keysIdle = listOf(f.value("keys_idle"));
    d.unmoved = int(at("unmoved"));
    d.stall = at("stall") / 1e9;
    d.stallEnd = (at("stall_end") - at("read")) / 1e9;
    return d;
}

Desk runDesk(const QTemporaryDir &tmp, const QString &odbcIni, bool keys = false)
{
    auto child = startDesk(tmp, odbcIni, keys);
    return finishDesk(*child);
}

// Medians of `field` over runs.
double medianOf(const std::vector<Desk> &runs, double Desk::*field)
{
    std::vector<double> v;
    for (const Desk &d : runs)
        v.push_back(d.*field);
    return median(v);
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

double maxOf(const std::vector<double> &v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

// ---------------------------------------------------------------- the demo start-up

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

// ---------------------------------------------------------------- the server

#ifdef TOXBASE_PG_ODBC_DRIVER
// The test server of scripts/pg-cluster, reached as its trusted superuser.
struct Server {
    QString host, port;
    QString connectionString(const QString &database) const
    {
        return QStringLiteral("DRIVER={%1};Servername=%2;Port=%3;Database=%4;UID=postgres")
            .arg(QStringLiteral(TOXBASE_PG_ODBC_DRIVER), host, port, database);
    }
    QString entry(const QString &database) const
    {
        return QStringLiteral("[%1]\nDriver=%2\nServername=%3\nPort=%4\nDatabase=%5\nUsername=postgres\n")
            .arg(Dsn, QStringLiteral(TOXBASE_PG_ODBC_DRIVER), host, port, database);
    }
    // Runs `work` on a connection to the maintenance database.
    template <typename Fn> void admin(Fn work) const
    {
        const QString name = QStringLiteral("bench-admin");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
            db.setDatabaseName(connectionString(QStringLiteral("postgres")));
            if (!db.open())
                fail(QStringLiteral("cannot reach the server at %1: %2").arg(host, db.lastError().text()));
            work(db);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    bool exists(const QString &database) const
    {
        bool found = false;
        admin([&](QSqlDatabase &db) {
            QString quoted = database;
            quoted.replace(u'\'', QStringLiteral("''"));
            found =
                scalar(db,
                       QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = '%1'").arg(quoted))
                    .toInt() == 1;
        });
        return found;
    }
    void create(const QString &database) const
    {
        admin([&](QSqlDatabase &db) { exec(db, QStringLiteral("CREATE DATABASE \"%1\"").arg(database)); });
    }
    void drop(const QString &database) const
    {
        admin([&](QSqlDatabase &db) {
            exec(db, QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(database));
        });
    }
};

// A database of `cases` cases on the server, behind the data source file
// `odbcIni`: `name` reused when it exists, else made and filled. True when it
// was made.
bool ensureServerRegister(const Server &server, const QString &odbcIni, const QString &name, int cases,
                          const QString &seed)
{
    writeFile(odbcIni, server.entry(name));
    if (server.exists(name)) {
        std::printf("database %s reused\n", qPrintable(name));
        return false;
    }
    QElapsedTimer t;
    t.start();
    server.create(name);
    runDbtool(odbcIni, {QStringLiteral("--cases"), QString::number(cases), QStringLiteral("--seed"), seed});
    std::printf("database of %d cases made in %.1f s (%s on the server)\n", cases, t.elapsed() / 1000.0,
                qPrintable(name));
    return true;
}
#endif

// ---------------------------------------------------------------- bare references

// A fresh connection to the data source (as a reader is opened: parts read
// on request) and the first rows of each statement: the least a first
// screen of every dataset costs.
double bareFirstScreens(const QStringList &statements, bool pg)
{
    const QString name = QStringLiteral("bench-bare-first");
    double s = 0;
    {
        QElapsedTimer t;
        t.start();
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
        db.setDatabaseName(
            Dsn + (pg ? QStringLiteral(";UseDeclareFetch=1;Fetch=%1").arg(BareFirstRows) : QString()));
        if (!db.open(g_user, QString()))
            fail(QStringLiteral("bare connection: %1").arg(db.lastError().text()));
        for (const QString &sql : statements) {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            if (!q.exec(sql))
                fail(QStringLiteral("%1: %2").arg(sql, q.lastError().text()));
            for (int n = 0; n < BareFirstRows && q.next(); ++n) {
            }
            q.finish();
        }
        s = t.nsecsElapsed() / 1e9;
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return s;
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
    // A register made before the journal is measured as it is: the desk's
    // question whether to add it would stand every start-up still.
    Startup::setJournalQuestion([](QWidget *, const QString &) { return false; });

    QCommandLineParser args;
    addRegisterArguments(args);
    args.addOptions({
        {QStringLiteral("pg"), QStringLiteral("the register on the PostgreSQL server of TOXBASE_TEST_PG_HOST "
                                              "(--db then names a database there)")},
        {QStringLiteral("desks"), QStringLiteral("only start K desks together on the register (with --pg)"),
         QStringLiteral("K")},
        // Internal: the start-ups run in processes of their own.
        {QStringLiteral("main-window-on-demo"), QStringLiteral("(internal)")},
        {QStringLiteral("desk-child"), QStringLiteral("(internal)")},
        {QStringLiteral("keys"), QStringLiteral("(internal)")},
        {QStringLiteral("login-user"), QStringLiteral("(internal)"), QStringLiteral("NAME")},
    });
    args.addHelpOption();
    args.process(app);
    if (args.isSet(QStringLiteral("main-window-on-demo")))
        return mainWindowOnDemo();
    if (args.isSet(QStringLiteral("desk-child")))
        return deskChild(args.value(QStringLiteral("login-user")), args.isSet(QStringLiteral("keys")));

    const bool pg = args.isSet(QStringLiteral("pg"));
    bool ok = false;
    const int cases = args.positionalArguments().value(0).toInt(&ok);
    if (!ok || cases <= 0)
        args.showHelp(2);
    const int desks = args.isSet(QStringLiteral("desks")) ? args.value(QStringLiteral("desks")).toInt() : 0;
    if (args.isSet(QStringLiteral("desks")) && (desks <= 0 || !pg))
        fail(QStringLiteral("--desks K needs K > 0 and --pg"));
    const QString seed = args.value(QStringLiteral("seed"));

    // The register at N behind the run's data source, and one of the
    // reference size behind a data source of its own (children only: a
    // process reads a data source file once).
    const QString refIni = QDir(tmp.path()).filePath(QStringLiteral("ref/odbc.ini"));
    QDir().mkpath(QFileInfo(refIni).path());
    const bool needReference = cases != ReferenceCases && !desks;
#ifdef TOXBASE_PG_ODBC_DRIVER
    Server server;
    // The run's own databases go when it ends, after the connections to them.
    struct Dropper {
        const Server &server;
        QStringList names;
        ~Dropper()
        {
            for (const QString &name : std::as_const(names))
                server.drop(name);
        }
    } dropAtEnd{server, {}};
#endif
    if (pg) {
#ifdef TOXBASE_PG_ODBC_DRIVER
        server.host = qEnvironmentVariable("TOXBASE_TEST_PG_HOST");
        server.port = qEnvironmentVariable("TOXBASE_TEST_PG_PORT", QStringLiteral("5432"));
        if (server.host.isEmpty())
            fail(
                QStringLiteral("--pg needs TOXBASE_TEST_PG_HOST (. scripts/pg-cluster && pg_cluster_start)"));
        g_user.clear(); // the data source's own user
        const QString own = QStringLiteral("toxbase_bench_%1").arg(QCoreApplication::applicationPid());
        const QString name = args.isSet(QStringLiteral("db")) ? args.value(QStringLiteral("db")) : own;
        const QString ini = useOwnDataSource(tmp, QString());
        ensureServerRegister(server, ini, name, cases, seed);
        if (!args.isSet(QStringLiteral("db")))
            dropAtEnd.names << name;
        if (needReference) {
            const QString ref = own + QStringLiteral("_ref");
            ensureServerRegister(server, refIni, ref, ReferenceCases, seed);
            dropAtEnd.names << ref;
        }
#else
        fail(QStringLiteral("built without the PostgreSQL driver"));
#endif
    } else {
        registerOfArguments(args, tmp);
        if (needReference) {
            const QString file = QFileInfo(refIni).dir().filePath(QStringLiteral("register.sqlite"));
            writeFile(refIni, dataSourceEntry(file));
            ensureRegister(refIni, file, ReferenceCases, seed);
        }
    }
    const QString odbcIni = qEnvironmentVariable("ODBCINI");
    const char *backend = pg ? "PostgreSQL" : "SQLite";

    QElapsedTimer t;
    std::printf("load average at the start %s (%d processors), %s, %d cases\n", qPrintable(load()),
                QThread::idealThreadCount(), backend, cases);
    std::fflush(stdout);

    // ---- desks starting together on one server, each timed black-box
    if (desks) {
        const Desk alone = runDesk(tmp, odbcIni);
        line("one desk alone", QStringLiteral("first screen %1   fully read %2   (from its login accepted)")
                                   .arg(secs(alone.first), secs(alone.read)));
        std::vector<std::unique_ptr<QProcess>> children;
        for (int i = 0; i < desks; ++i)
            children.push_back(startDesk(tmp, odbcIni, false));
        std::vector<Desk> crowd;
        for (auto &c : children)
            crowd.push_back(finishDesk(*c));
        std::vector<double> firsts, reads, firstsFromSpawn, readsFromSpawn;
        for (size_t i = 0; i < crowd.size(); ++i) {
            const Desk &d = crowd[i];
            firsts.push_back(d.first);
            reads.push_back(d.read);
            firstsFromSpawn.push_back(d.fromSpawn);
            readsFromSpawn.push_back(d.readFromSpawn);
            std::printf("desk %2zu   first screen %s   fully read %s   (from the start of its process: %s, "
                        "%s; login at %s)   %lld rows, peak %s\n",
                        i + 1, qPrintable(secs(d.first)), qPrintable(secs(d.read)),
                        qPrintable(secs(d.fromSpawn)), qPrintable(secs(d.readFromSpawn)),
                        qPrintable(secs(d.toLogin)), (long long)d.rows, qPrintable(mb(d.hwm)));
        }
        line("desks together",
             QStringLiteral("%1 desks: first screen median %2, max %3 (goal <= 2 s each)   fully read median "
                            "%4, max %5 (goal <= 30 s each)   one desk alone %6 / %7   ratio of the maxima "
                            "%8x / %9x")
                 .arg(desks)
                 .arg(secs(median(firsts)), secs(maxOf(firsts)), secs(median(reads)), secs(maxOf(reads)),
                      secs(alone.first), secs(alone.read))
                 .arg(maxOf(firsts) / alone.first, 0, 'f', 1)
                 .arg(maxOf(reads) / alone.read, 0, 'f', 1));
        std::printf("load average at the end %s\n", qPrintable(load()));
        return 0;
    }

    // ---- the statements, their bare fetches and the size of the register
    QStringList statements;
    int registered = 0;
    long fetchedRows = 0;
    double rawBytes = 0;
    std::vector<double> bareFirsts, fetches, counts;
    {
        Connection conn(QStringLiteral("ADOConnection1"));
        conn.setConnectionString(TDataModule2::ConnectionString);
        conn.openWith(g_user, QString());
        {
            TDataModule2 dm(desk, reportFailure);
            for (const Dataset *ds : dm.datasets())
                statements << openingStatement(ds);
            rawBytes = registerBytes(conn.database(), dm.ADOTable1, pg);
        }
        for (int i = 0; i < 3; ++i) {
            t.start();
            registered = scalar(conn.database(), QStringLiteral("SELECT count(*) FROM T")).toInt();
            counts.push_back(t.nsecsElapsed() / 1e9);
        }
        for (int i = 0; i < 3; ++i)
            bareFirsts.push_back(bareFirstScreens(statements, pg));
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
    malloc_trim(0);

    // ---- the desk's start, black-box: a fresh program from its login accepted
    {
        std::vector<Desk> runs, refRuns;
        for (int i = 0; i < 3; ++i)
            runs.push_back(runDesk(tmp, odbcIni));
        if (needReference)
            for (int i = 0; i < 3; ++i)
                refRuns.push_back(runDesk(tmp, refIni));
        const Desk keyed = runDesk(tmp, odbcIni, true);

        const double first = medianOf(runs, &Desk::first);
        const double refFirst = needReference ? medianOf(refRuns, &Desk::first) : first;
        line("first screen",
             QStringLiteral("%1   at %2 cases %3   ratio %4x   bare connect + first %5 rows of the %6 "
                            "statements %7   (login accepted to the register's rows painted, fresh "
                            "program, medians of 3: %8 of it in Startup::create(); login window after %9 "
                            "of the program's start)   (goal <= %10 s, <= 1.5x)")
                 .arg(secs(first))
                 .arg(ReferenceCases)
                 .arg(secs(refFirst))
                 .arg(first / refFirst, 0, 'f', 2)
                 .arg(BareFirstRows)
                 .arg(statements.size())
                 .arg(secs(median(bareFirsts)), secs(medianOf(runs, &Desk::created)),
                      secs(medianOf(runs, &Desk::toLogin)))
                 .arg(pg ? QStringLiteral("0.6") : QStringLiteral("0.4")));
        const double read = medianOf(runs, &Desk::read);
        line("fully read",
             QStringLiteral("%1   bare fetches %2   ratio %3x   count(*) of T %4   (login accepted "
                            "to every dataset read, fresh program, median of 3; %5 rows in "
                            "all, bare: %6 rows of the %7 statements)   (goal <= 5 s%8)")
                 .arg(secs(read))
                 .arg(secs(median(fetches)))
                 .arg(read / median(fetches), 0, 'f', 2)
                 .arg(secs(median(counts)))
                 .arg(runs.front().rows)
                 .arg(fetchedRows)
                 .arg(statements.size())
                 .arg(pg ? QStringLiteral(" on SQLite") : QString()));
        const Desk &last = runs.back();
        const double refHwm = needReference ? medianOf(refRuns, &Desk::hwm) : last.hwm;
        const double refHeap = needReference ? medianOf(refRuns, &Desk::heap) : last.heap;
        line(
            "desk memory",
            QStringLiteral("peak %1 (VmHWM of the desk, all read), %2 more than at %3 cases   heap in use %4 "
                           "(%5 more)   values of T %6   ratios %7x (peak), %8x (growth of the peak), %9x "
                           "(heap)   (goal <= 1.2x)")
                .arg(mb(last.hwm), mb(last.hwm - refHwm))
                .arg(ReferenceCases)
                .arg(mb(last.heap), mb(last.heap - refHeap), mb(rawBytes))
                .arg(last.hwm / rawBytes, 0, 'f', 2)
                .arg((last.hwm - refHwm) / rawBytes, 0, 'f', 2)
                .arg(last.heap / rawBytes, 0, 'f', 2));
        line("key press",
             QStringLiteral(
                 "while reading: median %1, 95th %8, max %2 (%3 presses)   all read: median %4, max %5 (%6 "
                 "presses)   (Down/Up posted to the register grid every 17 ms from a thread, counted by "
                 "whether reading went on as it was posted, timed to handled; %7 did not move)   (goal "
                 "<= 50 ms)")
                 .arg(ms(median(keyed.keysReading)), ms(maxOf(keyed.keysReading)))
                 .arg(keyed.keysReading.size())
                 .arg(ms(median(keyed.keysIdle)), ms(maxOf(keyed.keysIdle)))
                 .arg(keyed.keysIdle.size())
                 .arg(keyed.unmoved)
                 .arg(ms(percentile(keyed.keysReading, 0.95))));
        line("  longest stall",
             QStringLiteral("%1 without an event handled (a 1 ms timer late), ending %2 %3 "
                            "every dataset was read   (same run)")
                 .arg(ms(keyed.stall * 1000), secs(std::abs(keyed.stallEnd)))
                 .arg(keyed.stallEnd < 0 ? QStringLiteral("before") : QStringLiteral("after")));
    }

    // ---- opening the data module (first rows), and reading it all, against bare fetches
    {
        std::vector<double> opens, full;
        QStringList each;
        for (int i = 0; i < 3; ++i) {
            t.start();
            auto dm = std::make_unique<TDataModule2>(desk, reportFailure);
            opens.push_back(t.nsecsElapsed() / 1e9);
            if (dm->loginCancelled() || !dm->ADOConnection1->isOpen())
                fail(QStringLiteral("the data module did not connect"));
            if (i == 0) {
                for (Dataset *ds : dm->datasets())
                    if (ds->isActive())
                        ds->readAll();
                full.push_back(t.nsecsElapsed() / 1e9);
            }
            if (i == 2) {
                // Where the opening goes: each dataset opened again alone, in
                // the opening order, on the open connection.
                for (Dataset *ds : dm->datasets())
                    ds->close();
                for (Dataset *ds : dm->datasets()) {
                    t.start();
                    ds->open();
                    each << QStringLiteral("%1 %2").arg(ds->name()).arg(t.nsecsElapsed() / 1e9, 0, 'f', 3);
                }
            }
        }
        const double open = median(opens), bare = median(bareFirsts);
        line("open data module",
             QStringLiteral("%1   bare connect + first rows %2   ratio %3x   (medians of 3); "
                            "then readAll() of each: %4 in all, bare fetches %5, ratio %6x")
                 .arg(secs(open), secs(bare))
                 .arg(open / bare, 0, 'f', 2)
                 .arg(secs(full.front()), secs(median(fetches)))
                 .arg(full.front() / median(fetches), 0, 'f', 2));
        line("  each dataset opened", each.join(QStringLiteral(", ")) + QStringLiteral(" (s)"));
    }

    // ---- the real start-up on the register in this process, read to the end
    resetPeakMemory();
    const double rssBefore = statusBytes("VmRSS");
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
    while (ReadScheduler::instance().isReading()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (t.elapsed() > 30 * 60 * 1000)
            fail(QStringLiteral("reading did not end"));
    }
    const double readS = t.nsecsElapsed() / 1e9;
    {
        malloc_trim(0);
        const double peak = statusBytes("VmHWM"), heap = heapBytes();
        line("peak memory",
             QStringLiteral("%1 (VmHWM; %2 over the RSS before the start-up; heap in use %3)   "
                            "values of T %4   ratios %5x (over the RSS before), %6x (heap)   "
                            "[start-up in this process %7, all read after %8]   (goal <= 1.2x)")
                 .arg(mb(peak), mb(peak - rssBefore), mb(heap), mb(rawBytes))
                 .arg((peak - rssBefore) / rawBytes, 0, 'f', 2)
                 .arg(heap / rawBytes, 0, 'f', 2)
                 .arg(secs(startS, 2), secs(readS, 2)));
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
            const QString day = pg ? QStringLiteral("to_char(дата_отравления, 'YYYY-MM-DD')")
                                   : QStringLiteral("substr(дата_отравления, 1, 10)");
            if (q.exec(QStringLiteral("SELECT %1 FROM T WHERE дата_отравления IS NOT NULL ORDER BY "
                                      "дата_отравления LIMIT 1 OFFSET 99999")
                           .arg(day)) &&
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
    if (!pg) {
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
    std::fflush(stdout);
    return 0;
}
