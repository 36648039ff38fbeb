#pragma once

// Reading back what reached the test print queue: the PDF the queue kept,
// its text and its page count, through poppler's tools.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QThread>

namespace printcheck
{

inline QString run(const QString &program, const QStringList &args, bool *ok = nullptr)
{
    QProcess p;
    p.start(program, args);
    const bool done = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (ok)
        *ok = done;
    return QString::fromUtf8(done ? p.readAllStandardOutput() : p.readAllStandardError());
}

inline QString printer()
{
    return qEnvironmentVariable("TOXBASE_TEST_PRINTER");
}

inline QString jobFile()
{
    return QDir(qEnvironmentVariable("TOXBASE_TEST_PRINT_DIR")).filePath("job.pdf");
}

// Jobs the queue has finished so far.
inline int completedJobs()
{
    const QString out = run("lpstat", {"-W", "completed", "-o", printer()});
    return int(out.split(u'\n', Qt::SkipEmptyParts).size());
}

// Waits until the queue has finished `jobs` jobs and holds nothing pending.
inline bool waitForJobs(int jobs)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60000) {
        const QString pending = run("lpstat", {"-o", printer()}).trimmed();
        if (pending.isEmpty() && completedJobs() >= jobs && QFile::exists(jobFile()))
            return true;
        QThread::msleep(100);
    }
    return false;
}

inline int pageCount(const QString &pdf)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(run("pdfinfo", {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

inline QString pdfText(const QString &pdf)
{
    return run("pdftotext", {"-layout", pdf, "-"});
}

// A line of the text holding these pieces in this order, blanks between.
inline QRegularExpression lineOf(const QStringList &pieces)
{
    QStringList escaped;
    for (const QString &p : pieces)
        escaped << QRegularExpression::escape(p);
    return QRegularExpression(QStringLiteral("(^|\\n)\\s*") + escaped.join(QStringLiteral("\\s+")) +
                              QStringLiteral("\\s*(\\n|$)"));
}

} // namespace printcheck
