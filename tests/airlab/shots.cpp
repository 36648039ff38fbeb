// Screenshots of the air research windows on a demo database, for
// docs/screens. Run by scripts/screenshots.
#include "shotsession.h"
#include "tform10.h"
#include "tform11.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ShotSession shots(argc, argv);
    TDataModule2 *dm = shots.dm();

    TForm11 form11(dm);
    TForm10 form10(dm, WindowAccess{[&form11](const QString &) { return &form11; }, {}});
    shots.shoot(&form10, QStringLiteral("form10.png"));
    form10.hide();
    shots.shoot(&form11, QStringLiteral("form11.png"));
    return shots.exitCode();
}
