// The whole data layer in a program of Qt Core and Sql alone: every object of
// toxbase_data is linked in, so that a graphical call anywhere in it fails the
// build, and the test fails if a graphical library still came along.
#include "textfold.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) {
        std::puts("cannot read /proc/self/maps");
        return 1;
    }
    const QByteArray loaded = maps.readAll();
    int failed = 0;
    for (const char *library : {"libQt6Gui", "libQt6Widgets"}) {
        if (loaded.contains(library)) {
            std::printf("FAIL: the data layer loads %s\n", library);
            ++failed;
        }
    }
    // The layer at work without a graphical application.
    if (textfold::folded(u"ЁЛКА") != textfold::folded(u"ёлка")) {
        std::puts("FAIL: case folding without a graphical application");
        ++failed;
    }
    std::printf("%d passed, %d failed\n", 3 - failed, failed);
    return failed == 0 ? 0 : 1;
}
