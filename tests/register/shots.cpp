// Screenshots of the register's query windows on a demo database, each just
// after its own search, for docs/screens. Run by scripts/screenshots.
#include "caseimportwindow.h"
#include "datacheckwindow.h"
#include "datamodule2.h"
#include "dataset.h"
#include "shotsession.h"
#include "tform3.h"
#include "tform4.h"
#include "tform5.h"
#include "tform6.h"
#include "tform7.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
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

    // «Импорт случаев» over a small file with a refused date and an unknown diagnosis.
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("случаи.csv"));
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write("ФИО_больного;Код_болезни;дата_отравления;часть;примечание\r\n"
                    "Смирнов А.П.;1;12.03.2005;в/ч 1234;\r\n"
                    "Кузнецова О.В.;Отравление неизвестным ядом;13.03.2005;в/ч 5678;\r\n"
                    "Попов И.С.;1;31.02.2005;в/ч 1234;повторно\r\n"
                    "Васильев Д.К.;2;03/14/2005;в/ч 4321;\r\n");
        f.close();
        CaseImportWindow import(dm);
        shots.shoot(&import, QStringLiteral("case-import.png"), [&] { import.openFile(path); });
    }
    // «Проверка данных» over the demo register, a few of its cases spoilt
    // as they are on a desk: an admission typed before the poisoning, a
    // name left out, a date typed a century off.
    Dataset *cases = dm->ADOTable1;
    const auto spoil = [cases](int row, const QString &field, const QVariant &value) {
        if (row >= cases->recordCount())
            return;
        cases->moveTo(row);
        cases->edit();
        cases->setValue(field, value);
        cases->post();
    };
    spoil(0, QStringLiteral("дата_поступления"),
          cases->value(QStringLiteral("дата_отравления")).toDateTime().addDays(-2));
    spoil(1, QStringLiteral("ФИО_больного"), QString());
    spoil(2, QStringLiteral("дата_документа"), QDateTime(QDate(1098, 3, 4), QTime(0, 0)));
    DataCheckWindow check(dm, nullptr);
    shots.shoot(&check, QStringLiteral("data-check.png"), [&check] { check.check(); });
    return shots.exitCode();
}
