// The journal of changes after a few edits on a demo database, for
// docs/screens. Run by scripts/screenshots.
#include "journalwindow.h"
#include "shotsession.h"

#include <QApplication>
#include <QSqlQuery>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ShotSession shots(argc, argv);
    TDataModule2 *dm = shots.dm();

    Dataset *cases = dm->ADOTable1;
    cases->first();
    // Editing a case that already exists gives entries with a value after the change, while the
    // appended case further down gives entries for a new row.
    cases->edit();
    cases->setValue(QStringLiteral("часть"), QStringLiteral("в/ч 12345"));
    cases->setValue(QStringLiteral("исх_номер"), QStringLiteral("118/7"));
    cases->post();
    cases->append();
    cases->setValue(QStringLiteral("ФИО_больного"), QStringLiteral("Петров П. П."));
    cases->setValue(QStringLiteral("диагноз"), QStringLiteral("Отравление грибами"));
    cases->post();
    // This statement goes straight to the connection and past the dataset, so the picture also
    // shows a change that was not made through post().
    QSqlQuery q(dm->ADOConnection1->database());
    q.exec(QStringLiteral("UPDATE diagnoz SET Название = Название || ' (уточн.)' WHERE ID = 3"));

    JournalWindow journal(dm->ADOConnection1);
    shots.shoot(&journal, QStringLiteral("journal.png"), [&] { journal.refresh(); });
    return shots.exitCode();
}
