// A screenshot of the main window once another program changed a case: the
// notice over the register with «Обновить». Run by scripts/screenshots under
// a virtual X server.
#include "desklocale.h"
#include "startup.h"
#include "testdb.h"
#include "tform1.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QTest>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ensureUtf8Ctype();
    useDeskLocale();
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screens");
    QDir().mkpath(out);
    TestDb db(TestDb::Fill::Demo);
    Startup startup([](QString &user, QString &) {
        user = QStringLiteral("desk");
        return true;
    });
    if (!startup.create())
        return 1;
    TForm1 *f = startup.windows().Form1;
    f->resize(1280, 800);
    f->show();
    if (!QTest::qWaitForWindowExposed(f))
        return 1;
    // Another desk corrects two cases, one after the other.
    db.exec(QStringLiteral("UPDATE T SET обстоятельства_отравления = 'уточнено' "
                           "WHERE Код_записи = (SELECT MIN(Код_записи) FROM T)"));
    if (!QTest::qWaitFor([f] { return f->ChangesNotice->isVisible(); }, 10000)) {
        std::fprintf(stderr, "no notice of other desks' changes\n");
        return 1;
    }
    db.exec(QStringLiteral("UPDATE T SET обстоятельства_отравления = 'уточнено' "
                           "WHERE Код_записи = (SELECT MAX(Код_записи) FROM T)"));
    if (!QTest::qWaitFor([f] { return f->ChangesLabel->text().endsWith(u'2'); }, 10000))
        return 1;
    QTest::qWait(300);
    const QString path = QDir(out).filePath(QStringLiteral("changes-notice.png"));
    // The notice and the register under it.
    if (!f->grab(QRect(0, 0, f->width(), f->height() / 2)).save(path)) {
        std::fprintf(stderr, "cannot save %s\n", qPrintable(path));
        return 1;
    }
    std::printf("%s\n", qPrintable(path));
    return 0;
}
