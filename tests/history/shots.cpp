// The statement history window after a few runs of the query windows on a
// demo database, for docs/screens. Run by scripts/screenshots.
#include "shotsession.h"
#include "sqlmonitor.h"
#include "statementhistorywindow.h"
#include "tform14.h"
#include "tform3.h"
#include "tform4.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ShotSession shots(argc, argv);
    TDataModule2 *dm = shots.dm();

    TForm4 form4(dm);
    TForm14 form14(dm);
    TForm3 form3(dm);
    StatementHistoryWindow history(dm->ADOConnection1->history());
    history.setFreeQueryWindow(&form3);

    QTest::mouseClick(form4.Button1, Qt::LeftButton);
    form4.Edit1->setText(QStringLiteral("грибы"));
    QTest::mouseClick(form4.Button1, Qt::LeftButton);
    form14.Edit1->setText(QStringLiteral("1/1/2003"));
    form14.Edit2->setText(QStringLiteral("1/1/2004"));
    QTest::mouseClick(form14.Button1, Qt::LeftButton);
    QTest::mouseClick(form3.Button1, Qt::LeftButton);
    // A statement the database refuses shows its message; the failure box
    // is the session's, not drawn.
    form3.Memo1->setPlainText(QStringLiteral("SELECT * FROM Акты_2004"));
    shots.expectFailure([&] { QTest::mouseClick(form3.Button1, Qt::LeftButton); });

    shots.shoot(&history, QStringLiteral("history.png"),
                [&] { history.List->setCurrentItem(history.List->topLevelItem(1)); });
    return shots.exitCode();
}
