// Screenshots of the main window on the demo database: for the README, and
// with the notice of a case entered twice, with the «Сервис» menu open, and
// with the notice of cases another program changed; the login dialog as the
// first start shows it, and the user guide's window.
// Run by scripts/screenshots under a virtual X server.
#include "connection.h"
#include "datamodule2.h"
#include "dataset.h"
#include "desklocale.h"
#include "helpwindow.h"
#include "logindialog.h"
#include "startup.h"
#include "testdb.h"
#include "tform1.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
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
    QTest::qWait(300);
    const QString path = QDir(out).filePath(QStringLiteral("form1.png"));
    if (!f->grab().save(path)) {
        std::fprintf(stderr, "cannot save %s\n", qPrintable(path));
        return 1;
    }
    std::printf("%s\n", qPrintable(path));

    // The «Сервис» menu dropped down over the window. A menu is a window of
    // its own, so the screen is taken rather than the main window.
    QMenuBar *bar = f->menuBar();
    const QRect item = bar->actionGeometry(f->N15->menuAction());
    f->N15->popup(bar->mapToGlobal(item.bottomLeft()));
    if (!QTest::qWaitForWindowExposed(f->N15))
        return 1;
    QTest::qWait(300);
    const QRect area = f->frameGeometry();
    const QString menu = QDir(out).filePath(QStringLiteral("service-menu.png"));
    if (!f->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height() / 2).save(menu)) {
        std::fprintf(stderr, "cannot save %s\n", qPrintable(menu));
        return 1;
    }
    std::printf("%s\n", qPrintable(menu));
    f->N15->hide();

    // The same window once a case is entered a second time: the notice
    // under the editors names the stored one.
    Dataset *cases = startup.windows().DataModule2->ADOTable1;
    const QVariant patient = cases->value(QStringLiteral("ФИО_больного"));
    const QVariant poisoned = cases->value(QStringLiteral("дата_отравления"));
    cases->append();
    cases->setValue(QStringLiteral("ФИО_больного"), patient);
    cases->setValue(QStringLiteral("дата_отравления"), poisoned);
    f->Button2->click();
    QTest::qWait(300);
    if (!f->DuplicateNotice->isVisible()) {
        std::fprintf(stderr, "no notice of a repeated case\n");
        return 1;
    }
    const QString notice = QDir(out).filePath(QStringLiteral("duplicate-notice.png"));
    if (!f->grab().save(notice)) {
        std::fprintf(stderr, "cannot save %s\n", qPrintable(notice));
        return 1;
    }
    std::printf("%s\n", qPrintable(notice));

    const auto save = [&out](QWidget *w, const char *file) {
        const QString path = QDir(out).filePath(QLatin1String(file));
        if (!w->grab().save(path)) {
            std::fprintf(stderr, "cannot save %s\n", qPrintable(path));
            return false;
        }
        std::printf("%s\n", qPrintable(path));
        return true;
    };
    {
        LoginDialog login(QStringLiteral("ADOConnection1"), QString());
        login.show();
        if (!QTest::qWaitForWindowExposed(&login))
            return 1;
        QTest::qWait(200);
        if (!save(&login, "login.png"))
            return 1;
    }
    // The guide from the main window, as F1 there opens it.
    auto *help = qobject_cast<HelpWindow *>(startup.windows().window(QStringLiteral("HelpWindow")));
    if (!help)
        return 1;
    help->showFor(f);
    if (!QTest::qWaitForWindowExposed(help))
        return 1;
    // At the main window's section, a picture in view.
    help->Browser->scrollToAnchor(QStringLiteral("register"));
    QTest::qWait(300);
    if (!save(help, "help.png"))
        return 1;
    help->close();

    // Another desk corrects two cases, one after the other: the notice over
    // the register, with «Обновить».
    f->DuplicateCloseButton->click();
    cases->first();
    f->activateWindow();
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
    const QString changes = QDir(out).filePath(QStringLiteral("changes-notice.png"));
    // The notice and the register under it.
    if (!f->grab(QRect(0, 0, f->width(), f->height() / 2)).save(changes)) {
        std::fprintf(stderr, "cannot save %s\n", qPrintable(changes));
        return 1;
    }
    std::printf("%s\n", qPrintable(changes));
    return 0;
}
