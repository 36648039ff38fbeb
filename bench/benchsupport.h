#pragma once
// What the benchmarks share: failing loudly, medians, the run's own data
// source on a database file, and the machine's load beside the figures.

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace bench
{

inline const QString Dsn = QStringLiteral("toxbase");

[[noreturn]] inline void fail(const QString &message)
{
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, qPrintable(message));
    std::exit(1);
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

inline void writeFile(const QString &path, const QString &text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text.toUtf8()) < 0)
        fail(QStringLiteral("cannot write %1: %2").arg(path, f.errorString()));
}

// The machine's load averages (1, 5, 15 minutes), for reading the figures.
inline QString load()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(f.readAll()).section(u' ', 0, 2);
}

// Before the application is made: the offscreen platform, and a runtime
// folder of the run's own in `tmp` (0700, as Qt wants it) when the session
// has none.
inline void runOffscreen(const QTemporaryDir &tmp)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!tmp.isValid())
        fail(QStringLiteral("cannot create a temporary folder"));
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", tmp.path().toLocal8Bit());
}

// The run's own configuration and data source in `tmp`, never the user's:
// `entry` as the data source file and no drivers file of the system. The
// child runs inherit them. Returns the data source file.
inline QString useOwnDataSource(const QTemporaryDir &tmp, const QString &entry)
{
    qputenv("XDG_CONFIG_HOME", tmp.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("ODBCSYSINI", tmp.path().toLocal8Bit());
    writeFile(tmp.filePath(QStringLiteral("odbcinst.ini")), QString());
    const QString odbcIni = tmp.filePath(QStringLiteral("odbc.ini"));
    writeFile(odbcIni, entry);
    qputenv("ODBCINI", odbcIni.toLocal8Bit());
    return odbcIni;
}

#if defined(TOXBASE_SQLITE_ODBC_DRIVER) && defined(TOXBASE_TBUNICODE_PATH)
// The data source as scripts/run sets it up for a desk, on `file`.
inline QString dataSourceEntry(const QString &file)
{
    return QStringLiteral("[%1]\nDriver=%2\nDatabase=%3\nTimeout=5000\nStepAPI=1\nJournalMode=WAL\n"
                          "LoadExt=%4\n")
        .arg(Dsn, QStringLiteral(TOXBASE_SQLITE_ODBC_DRIVER), file, QStringLiteral(TOXBASE_TBUNICODE_PATH));
}
#endif

#if defined(TOXBASE_DBTOOL_PATH) && defined(TOXBASE_SCHEMA_PATH)
// toxbase-dbtool on the data source that `odbcIni` holds.
inline void runDbtool(const QString &odbcIni, const QStringList &fill)
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ODBCINI"), odbcIni);
    tool.setProcessEnvironment(env);
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tool.start(QStringLiteral(TOXBASE_DBTOOL_PATH),
               QStringList{QStringLiteral("--dsn"), Dsn, QStringLiteral("--schema"),
                           QStringLiteral(TOXBASE_SCHEMA_PATH)} +
                   fill);
    if (!tool.waitForFinished(-1) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        fail(QStringLiteral("toxbase-dbtool %1 failed").arg(fill.join(u' ')));
}

// The register in `file` that `odbcIni` names: reused when it exists, else
// made by toxbase-dbtool with `cases` cases from `seed`.
inline void ensureRegister(const QString &odbcIni, const QString &file, int cases, const QString &seed)
{
    if (QFileInfo::exists(file)) {
        std::printf("database %s reused\n", qPrintable(file));
        return;
    }
    QElapsedTimer t;
    t.start();
    runDbtool(odbcIni, {QStringLiteral("--cases"), QString::number(cases), QStringLiteral("--seed"), seed});
    std::printf("database of %d cases made in %.1f s (%s)\n", cases, t.elapsed() / 1000.0, qPrintable(file));
}

// The arguments of a benchmark on a register: N [--db FILE] [--seed S].
inline void addRegisterArguments(QCommandLineParser &args)
{
    args.addPositionalArgument(QStringLiteral("N"), QStringLiteral("cases in the register"));
    args.addOptions({
        {QStringLiteral("db"), QStringLiteral("database file to make, or to reuse when it exists"),
         QStringLiteral("FILE")},
        {QStringLiteral("seed"), QStringLiteral("generator seed for a new database"), QStringLiteral("S"),
         QStringLiteral("1")},
    });
}

#if defined(TOXBASE_SQLITE_ODBC_DRIVER) && defined(TOXBASE_TBUNICODE_PATH)
struct Register {
    QString file;
    int cases; // asked for; an existing file may hold others
};
// The register the processed arguments name, made when it does not exist
// (in `tmp` without --db), behind the run's own data source.
inline Register registerOfArguments(QCommandLineParser &args, const QTemporaryDir &tmp)
{
    bool ok = false;
    const int cases = args.positionalArguments().value(0).toInt(&ok);
    if (!ok || cases <= 0)
        args.showHelp(2);
    const QString file = args.isSet(QStringLiteral("db"))
                             ? QFileInfo(args.value(QStringLiteral("db"))).absoluteFilePath()
                             : tmp.filePath(QStringLiteral("register.sqlite"));
    ensureRegister(useOwnDataSource(tmp, dataSourceEntry(file)), file, cases,
                   args.value(QStringLiteral("seed")));
    return {file, cases};
}
#endif
#endif

} // namespace bench
