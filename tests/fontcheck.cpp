// Tells the face the program's windows are set in when nothing chooses one,
// for the package test, which runs it under a fontconfig that knows only the
// fonts of the package's dependencies: the family, whether it is
// proportional and sans serif (from the PANOSE numbers of its OS/2 table),
// and whether it has Russian letters and the grids' row marker.
//   fontcheck    (on the offscreen platform; one "name=value" a line)
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QRawFont>
#include <QTableView>

#include <cstdio>

namespace
{

void say(const char *name, const QString &value)
{
    std::printf("%s=%s\n", name, qPrintable(value));
}

void say(const char *name, int value)
{
    std::printf("%s=%d\n", name, value);
}

bool hasAll(const QFontMetrics &metrics, const QString &text)
{
    for (const char32_t c : text.toUcs4())
        if (!metrics.inFontUcs4(c))
            return false;
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The rows' marks of a grid are drawn in its vertical header's font.
    QTableView grid;
    const QFont font = grid.verticalHeader()->font();
    const QFontInfo info(font);
    const QFontMetrics metrics(font);
    const QRawFont raw = QRawFont::fromFont(font);
    say("family", info.family());
    say("face", raw.familyName());
    say("fixed-pitch",
        int(info.fixedPitch() || QFontDatabase::isFixedPitch(info.family(), info.styleName())));
    say("proportional", int(metrics.horizontalAdvance(u'i') != metrics.horizontalAdvance(u'W')));
    // PANOSE (10 bytes at offset 32 of OS/2): family kind 2 is text, serif
    // style 11 to 13 the sans ones, proportion 9 monospaced.
    const QByteArray os2 = raw.fontTable("OS/2");
    const int serifStyle = os2.size() >= 42 ? uchar(os2.at(33)) : -1;
    const int proportion = os2.size() >= 42 ? uchar(os2.at(35)) : -1;
    say("panose-serif-style", serifStyle);
    say("panose-proportion", proportion);
    say("sans", int(serifStyle >= 11 && serifStyle <= 13));
    say("cyrillic",
        int(hasAll(metrics,
                   QStringLiteral("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя№"))));
    say("marker", int(metrics.inFontUcs4(U'▶')));
    return 0;
}
