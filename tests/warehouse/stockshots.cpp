// Screenshots of the stock card and the stock check on a demo database, for
// docs/screens. Run by scripts/screenshots.
#include "dataset.h"
#include "shotsession.h"
#include "stockcardwindow.h"
#include "stockcheckwindow.h"

#include <QApplication>
#include <QSqlQuery>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ShotSession shots(argc, argv);
    TDataModule2 *dm = shots.dm();

    // The demo ledger adds up; one total mistyped by hand and one item used
    // up below its minimum give the check something to show.
    {
        QSqlQuery q(dm->ADOConnection1->database());
        if (!q.exec(QStringLiteral("UPDATE матсредства SET Всего_имеется = Всего_имеется + 3 WHERE Код = "
                                   "(SELECT MIN(Код) FROM матсредства)")) ||
            !q.exec(QStringLiteral(
                "UPDATE матсредства SET МинимальныйМаксимальный_нормт_запас = "
                "COALESCE(Всего_имеется, 0) + 5 WHERE Код = (SELECT MAX(Код) FROM матсредства)")))
            shots.complain(QStringLiteral("demo data not changed"));
    }
    Dataset *items = dm->ADOQuery3;
    items->refresh();
    items->first();

    StockCardWindow card(dm);
    card.readCurrentItem(items);
    shots.shoot(&card, QStringLiteral("stock-card.png"));
    card.hide();

    StockCheckWindow check(dm);
    check.check();
    shots.shoot(&check, QStringLiteral("stock-check.png"));
    return shots.exitCode();
}
