// Screenshots of the chart windows on a demo database, for docs/screens: each
// date window as it opens, each chart window after its date window's run,
// and the epidemic curve.
// Run by scripts/screenshots.
#include "epidemiccurvewindow.h"
#include "shotsession.h"
#include "tform25.h"
#include "tform26.h"
#include "tform27.h"
#include "tform28.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ShotSession shots(argc, argv);
    TDataModule2 *dm = shots.dm();

    TForm25 form25(dm);
    TForm26 form26(dm);
    TForm27 form27(dm);
    TForm28 form28(dm);
    form26.setChartWindow(&form25);
    form28.setChartWindow(&form27);

    shots.shoot(&form26, QStringLiteral("form26.png"));
    QTest::mouseClick(form26.Button1, Qt::LeftButton);
    shots.shoot(&form25, QStringLiteral("form25.png"));
    form25.hide();
    shots.shoot(&form28, QStringLiteral("form28.png"));
    QTest::mouseClick(form28.Button1, Qt::LeftButton);
    shots.shoot(&form27, QStringLiteral("form27.png"));
    form27.hide();
    // The epidemic curve of the proposed year, split by the leading diagnoses.
    EpidemicCurveWindow curve(dm->ADOConnection1);
    shots.shoot(&curve, QStringLiteral("epidemic-curve.png"), [&] {
        curve.ByDiagnosesBox->setChecked(true);
        QTest::mouseClick(curve.BuildButton, Qt::LeftButton);
    });
    return shots.exitCode();
}
