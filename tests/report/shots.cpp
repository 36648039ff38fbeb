// Pictures of the period report for docs/screens: Form13 with the report's
// layout, Form14 after a period run, and the first page of the report on the
// demo database as exported to PDF, rasterised by pdftoppm. Run by
// scripts/screenshots.
#include "connection.h"
#include "datamodule2.h"
#include "errors.h"
#include "guard.h"
#include "report.h"
#include "reportprinter.h"
#include "testdb.h"
#include "tform13.h"
#include "tform14.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Before the fixture talks to the driver manager, as the program does.
    ensureUtf8Ctype();
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screens");
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(out));
        return 1;
    }

    TestDb db(TestDb::Fill::Demo);
    int failures = 0;
    auto complain = [&failures](const QString &m) {
        ++failures;
        std::fprintf(stderr, "%s\n", qPrintable(m));
    };
    Guard::install([&](const std::function<void()> &handler) {
        try {
            handler();
            return true;
        } catch (const TbError &e) {
            complain(e.message());
        }
        return false;
    });
    TDataModule2 dm([](QString &, QString &) { return true; }, complain);
    TForm13 form13(&dm);
    TForm14 form14(&dm);

    auto shoot = [&](QWidget *w, const QString &file) {
        w->show();
        if (!QTest::qWaitForWindowExposed(w))
            complain(QStringLiteral("%1 was not shown").arg(w->objectName()));
        QTest::qWait(200);
        const QString path = QDir(out).filePath(file);
        if (!w->grab().save(path))
            complain(QStringLiteral("cannot save %1").arg(path));
    };
    shoot(&form13, QStringLiteral("form13.png"));
    form14.Edit1->setText(QStringLiteral("1/1/2003"));
    form14.Edit2->setText(QStringLiteral("1/1/2004"));
    QTest::mouseClick(form14.Button1, Qt::LeftButton);
    shoot(&form14, QStringLiteral("form14.png"));

    // The preview of the same report, as Просмотр opens it.
    QObject::connect(
        form13.QuickRep1, &report::Report::previewShown, &app,
        [&](report::ReportPreview *w) {
            // Under a bare X server no window manager maximises it.
            w->setGeometry(w->screen()->availableGeometry());
            QTimer::singleShot(300, w, [&, w] {
                const QString path = QDir(out).filePath(QStringLiteral("preview.png"));
                if (!w->grab().save(path))
                    complain(QStringLiteral("cannot save %1").arg(path));
                w->close();
            });
        },
        Qt::SingleShotConnection);
    QTest::mouseClick(form13.Button1, Qt::LeftButton);

    const std::optional<report::ReportPages> pages = form13.QuickRep1->generate();
    QTemporaryDir tmp;
    const QString pdf = tmp.filePath(QStringLiteral("period.pdf"));
    report::exportPdf(*pages, pdf, QStringLiteral("Отчёт"));
    const int rc = QProcess::execute(QStringLiteral("pdftoppm"),
                                     {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                                      QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                      QStringLiteral("1"), QStringLiteral("-singlefile"), pdf,
                                      QDir(out).filePath(QStringLiteral("period-report"))});
    if (rc != 0)
        complain(QStringLiteral("pdftoppm failed"));
    return failures == 0 ? 0 : 1;
}
