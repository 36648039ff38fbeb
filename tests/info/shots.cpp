// Screenshots of the calendar and the two about windows, for docs/screens.
// Run by scripts/screenshots.
#include "shotsession.h"
#include "tform22.h"
#include "tform23.h"
#include "tform8.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ShotSession shots(argc, argv);

    TForm22 form22;
    TForm23 form23;
    TForm8 form8;
    shots.shoot(&form22, QStringLiteral("form22.png"));
    form22.hide();
    shots.shoot(&form23, QStringLiteral("form23.png"));
    form23.hide();
    shots.shoot(&form8, QStringLiteral("form8.png"));
    return shots.exitCode();
}
