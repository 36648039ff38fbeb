// Screenshots of the register's query windows on a demo database, each just
// after its own search, for docs/screens. Run by scripts/screenshots.
#include "shotsession.h"
#include "tform3.h"
#include "tform4.h"
#include "tform5.h"
#include "tform6.h"
#include "tform7.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ShotSession shots(argc, argv);
    TDataModule2 *dm = shots.dm();

    TForm5 form5(dm);
    TForm4 form4(dm);
    TForm6 form6(dm);
    TForm7 form7(dm);
    TForm3 form3(dm);

    // Each window just after its own search.
    auto shoot = [&](QWidget *w, QPushButton *button, const QString &file) {
        shots.shoot(w, file, [button] { QTest::mouseClick(button, Qt::LeftButton); });
        w->hide();
    };
    shoot(&form5, form5.Button1, QStringLiteral("form5.png"));
    shoot(&form4, form4.Button1, QStringLiteral("form4.png"));
    shoot(&form6, form6.Button1, QStringLiteral("form6.png"));
    shoot(&form7, form7.Button1, QStringLiteral("form7.png"));
    shoot(&form3, form3.Button1, QStringLiteral("form3.png"));
    return shots.exitCode();
}
