// Pictures of the period report for docs/screens: Form13 with the report's
// layout, Form14 after a period run, and the first page of the report on the
// demo database as exported to PDF, rasterised by pdftoppm. Run by
// scripts/screenshots.
#include "report.h"
#include "reportprinter.h"
#include "shotsession.h"
#include "tform13.h"
#include "tform14.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ShotSession shots(argc, argv);
    TForm13 form13(shots.dm());
    TForm14 form14(shots.dm());

    shots.shoot(&form13, QStringLiteral("form13.png"));
    form14.Edit1->setText(QStringLiteral("1/1/2003"));
    form14.Edit2->setText(QStringLiteral("1/1/2004"));
    QTest::mouseClick(form14.Button1, Qt::LeftButton);
    shots.shoot(&form14, QStringLiteral("form14.png"));

    // The preview of the same report, as Просмотр opens it.
    QObject::connect(
        form13.QuickRep1, &report::Report::previewShown, &app,
        [&](report::ReportPreview *w) {
            // Under a bare X server no window manager maximises it.
            w->setGeometry(w->screen()->availableGeometry());
            QTimer::singleShot(300, w, [&, w] {
                shots.save(w, QStringLiteral("preview.png"));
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
                                      shots.path(QStringLiteral("period-report"))});
    if (rc != 0)
        shots.complain(QStringLiteral("pdftoppm failed"));
    return shots.exitCode();
}
