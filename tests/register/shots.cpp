// Screenshots of the register's query windows on a demo database, each just
// after its own search, for docs/screens. Run by scripts/screenshots.
#include "datamodule2.h"
#include "errors.h"
#include "guard.h"
#include "testdb.h"
#include "tform3.h"
#include "tform4.h"
#include "tform5.h"
#include "tform6.h"
#include "tform7.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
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

    TForm5 form5(&dm);
    TForm4 form4(&dm);
    TForm6 form6(&dm);
    TForm7 form7(&dm);
    TForm3 form3(&dm);

    auto shoot = [&](QWidget *w, QPushButton *button, const QString &file) {
        w->show();
        if (!QTest::qWaitForWindowExposed(w))
            complain(QStringLiteral("%1 was not shown").arg(w->objectName()));
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::qWait(200);
        const QString path = QDir(out).filePath(file);
        if (!w->grab().save(path))
            complain(QStringLiteral("cannot save %1").arg(path));
        w->hide();
    };
    shoot(&form5, form5.Button1, QStringLiteral("form5.png"));
    shoot(&form4, form4.Button1, QStringLiteral("form4.png"));
    shoot(&form6, form6.Button1, QStringLiteral("form6.png"));
    shoot(&form7, form7.Button1, QStringLiteral("form7.png"));
    shoot(&form3, form3.Button1, QStringLiteral("form3.png"));
    return failures == 0 ? 0 : 1;
}
