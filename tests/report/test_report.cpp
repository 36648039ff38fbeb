// The period report generated from the real data module over a database of
// known cases: page breaks, the empty report, item positions, the date-time,
// missing columns, the walk of ADOQuery1; the preview window driven by keys
// and clicks; saved pages and the PDF export.
#include "casesfixture.h"
#include "datetimetext.h"
#include "desklocale.h"
#include "errors.h"
#include "periodreport.h"
#include "previewwatch.h"
#include "report.h"
#include "reportbuilders.h"
#include "reportgenerator.h"
#include "reportlayoutview.h"
#include "reportprinter.h"
#include "reportrenderer.h"
#include "sqlmonitor.h"
#include "tform13.h"
#include "tform14.h"

#include <QAccessible>
#include <QAction>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace report;

namespace
{

QStringList textsOf(const ReportPage &page, const QString &name)
{
    QStringList out;
    for (const Primitive *p : page.byName(name))
        if (p->kind == Primitive::Kind::Text)
            out << p->text;
    return out;
}

int bandsOf(const ReportPage &page, const QString &name)
{
    int n = 0;
    for (const Primitive *p : page.byName(name))
        n += p->kind == Primitive::Kind::Fill;
    return n;
}

int indexOf(const ReportPage &page, const QString &name)
{
    for (size_t i = 0; i < page.primitives.size(); ++i)
        if (page.primitives[i].name == name)
            return int(i);
    return -1;
}

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("<failed: %1>").arg(QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// What the preview asked for a file name, answered through its question.
struct Asked {
    QString caption;
    QString filter;
    bool forWriting = false;
    bool operator==(const Asked &) const = default;
};

QDebug operator<<(QDebug d, const Asked &a)
{
    return d << a.caption << a.filter << a.forWriting;
}

char *toString(const Asked &asked)
{
    QString out;
    QDebug(&out) << asked;
    return qstrdup(out.toUtf8().constData());
}

// Answers the preview's file name questions with `path`, noting each question,
// without a dialog.
void answerWith(ReportPreview *w, const QString &path, QList<Asked> *asked)
{
    w->setFileNameQuestion([path, asked](QWidget *, const QString &caption, const QString &,
                                         const QString &filter, bool forWriting) {
        asked->append({caption, filter, forWriting});
        return path;
    });
}

// Answers the preview's file name questions with `path`, noting the folder
// each one starts in.
void answerFrom(ReportPreview *w, const QString &path, QStringList *folders)
{
    w->setFileNameQuestion(
        [path, folders](QWidget *, const QString &, const QString &folder, const QString &, bool) {
            folders->append(folder);
            return path;
        });
}

// Names `folder` the desktop's documents folder, in the test process's own
// configuration folder (testconfighome.cpp), and lets the previews forget the
// folder of the run's last file.
void useDocumentsFolder(const QString &folder)
{
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    QVERIFY(!config.isEmpty() && !config.startsWith(QDir::homePath() + u'/'));
    QFile dirs(config + QStringLiteral("/user-dirs.dirs"));
    QVERIFY(dirs.open(QIODevice::WriteOnly | QIODevice::Truncate));
    dirs.write(QStringLiteral("XDG_DOCUMENTS_DIR=\"%1\"\n").arg(folder).toUtf8());
    dirs.close();
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), folder);
    ReportPreview::setLastFileFolder(QString());
}

// Answers the real file dialog that a command is about to open: polls every
// 10 ms for it to become the active modal window, types `path` into its file
// name field and accepts it. Any other modal window, or the file dialog still
// open after the answer, is noted and closed, so a wrong answer fails the test
// instead of hanging it. Polls until destroyed, so a dialog that comes late is
// still answered (and noted as late).
class FileDialogAnswer
{
  public:
    static constexpr int DeadlineMs = 60000;

    explicit FileDialogAnswer(QString path) : m_path(std::move(path))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_clock.start();
        m_timer.start();
    }

    bool answered = false;
    bool late = false;
    bool nativeDialog = true;
    QString caption;
    QString folder; // the one it started in
    QStringList filters;
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    QStringList strays; // the modal windows closed unasked

  private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (dialog && !answered) {
            answered = true;
            late = m_clock.elapsed() > DeadlineMs;
            nativeDialog = !dialog->testOption(QFileDialog::DontUseNativeDialog);
            caption = dialog->windowTitle();
            folder = dialog->directory().absolutePath();
            filters = dialog->nameFilters();
            mode = dialog->acceptMode();
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (!name) {
                strays << QStringLiteral("file dialog without a file name field");
                dialog->reject();
                return;
            }
            name->setText(m_path);
            // Accepted once this poll has returned: a box that the accepting
            // opens runs its own event loop, and a timer does not fire again
            // while its handler is still running.
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            return;
        }
        if (!modal)
            return;
        QString what = modal->metaObject()->className() + QStringLiteral(" «") + modal->windowTitle() +
                       QStringLiteral("»");
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            what += QStringLiteral(": ") + box->text();
        strays << what;
        if (auto *d = qobject_cast<QDialog *>(modal))
            d->reject();
        else
            modal->close();
    }

    QString m_path;
    QTimer m_timer;
    QElapsedTimer m_clock;
};

// A cursor over a few rows that claims `claimed` of them: the detail count of
// a register of any size without that many rows. Every field of row i reads
// texts[i].
class SizedCursor : public ReportCursor
{
  public:
    SizedCursor(int claimed, QStringList texts) : m_claimed(claimed), m_texts(std::move(texts)) {}
    bool active() const override { return true; }
    void first() override { m_row = 0; }
    void next() override { ++m_row; }
    bool eof() const override { return m_row >= m_texts.size(); }
    int rowCount() const override { return m_claimed; }
    std::optional<QString> displayText(const QString &) const override
    {
        if (eof())
            return std::nullopt;
        return m_texts[m_row];
    }

  private:
    int m_claimed;
    QStringList m_texts;
    qsizetype m_row = 0;
};

// Key presses reach the preview's shortcuts only in the active window.
bool activate(QWidget *w)
{
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

QLabel *statusOf(ReportPreview *w)
{
    return w->findChild<QLabel *>(QStringLiteral("PageStatus"));
}

// A cursor over rows of named texts, every field present in every row.
class TableCursor : public ReportCursor
{
  public:
    explicit TableCursor(std::vector<QHash<QString, QString>> rows) : m_rows(std::move(rows)) {}
    bool active() const override { return true; }
    void first() override { m_row = 0; }
    void next() override { ++m_row; }
    bool eof() const override { return m_row >= m_rows.size(); }
    int rowCount() const override { return int(m_rows.size()); }
    std::optional<QString> displayText(const QString &field) const override
    {
        if (eof())
            return std::nullopt;
        return m_rows[m_row].value(field);
    }

  protected:
    std::vector<QHash<QString, QString>> m_rows;
    size_t m_row = 0;
};

// A sub-detail cursor whose rows follow the master: under the n-th master
// row (counted by its first()) it has n % 3 rows.
class GroupCursor : public TableCursor
{
  public:
    using TableCursor::TableCursor;
    void first() override
    {
        m_row = 0;
        m_end = size_t(m_group++ % 3);
    }
    bool eof() const override { return m_row >= m_end; }
    int rowCount() const override { return int(m_end); }

  private:
    size_t m_end = 0;
    int m_group = 0;
};

ReportItem placed(const char *name, ItemKind kind, const QString &text, double leftMm, double topMm)
{
    ReportItem item = textItem(name, text, leftMm, topMm);
    item.kind = kind;
    return item;
}

// A report with an item of every sort the layout treats apart: texts in
// other fonts, wrapped and fixed-width items, numbers aligned right or
// centred that outgrow their width, numbers that run into the margin or off
// the paper, texts cut at the band's edge, sub-detail rows, page items. The
// same texts come back in many rows and in several items.
ReportPages everyKindOfItem()
{
    ReportDefinition def = letterReport();
    const ReportFont bold{QStringLiteral("Arial"), 12, true, false, Qt::darkBlue};
    const ReportFont small{QStringLiteral("Times New Roman"), 7, false, true, Qt::black};
    const QStringList names{"Иванов", "Петров-Водкин", "Сидоренко Анна Павловна", "Ли", "W"};
    const QStringList notes{"Острое отравление угарным газом в казарме третьей роты при топке печи", "лёгкое",
                            "", "Отравление метанолом, доставлен в госпиталь 12.01.2004 в 15:04",
                            "Отравление техническими жидкостями неясного происхождения с потерей сознания"};
    const QStringList amounts{"7", "12345678901234", "-12 345 678,90", "3,5", "123456789012345678901"};

    ReportItem name = placed("Name", ItemKind::Field, "name", 5, 1);
    ReportItem nameBold = placed("NameBold", ItemKind::Field, "name", 40, 1);
    nameBold.font = bold;
    ReportItem nameFixed = placed("NameFixed", ItemKind::Field, "name", 80, 1);
    nameFixed.autoSize = false;
    nameFixed.width = mm(12);
    nameFixed.wordWrap = true;
    nameFixed.whiteBackground = false;
    ReportItem note = placed("Note", ItemKind::Field, "note", 120, 5);
    note.wordWrap = true;
    note.font = small;
    ReportItem noteCut = placed("NoteCut", ItemKind::Field, "note", 150, 1);
    ReportItem right = placed("AmountRight", ItemKind::Field, "amount", 100, 1);
    right.autoSize = false;
    right.width = mm(15);
    right.alignment = Qt::AlignRight | Qt::AlignVCenter;
    ReportItem centred = placed("AmountCentred", ItemKind::Field, "amount", 100, 5);
    centred.autoSize = false;
    centred.width = mm(10);
    centred.alignment = Qt::AlignHCenter;
    centred.font = bold;
    ReportItem edge = placed("AmountEdge", ItemKind::Field, "amount", 180, 5);
    ReportItem fixedText = placed("Caption", ItemKind::Text, "Сумма:", 90, 5);
    fixedText.font = small;

    def.bands.push_back(band("Title", BandKind::Title, 20, Qt::lightGray,
                             {placed("Heading", ItemKind::Text, "Проверка разметки", 60, 2),
                              placed("Count", ItemKind::DetailCount, "", 150, 2)}));
    def.bands.push_back(band("Header", BandKind::ColumnHeader, 6, QColor(230, 240, 255),
                             {placed("HName", ItemKind::Text, "Фамилия", 5, 1),
                              placed("HNote", ItemKind::Text, "Примечание", 120, 1)}));
    def.bands.push_back(band("Detail", BandKind::Detail, 11.5, Qt::white,
                             {name, nameBold, nameFixed, note, noteCut, right, centred, edge, fixedText}));
    ReportItem sub = placed("Sub", ItemKind::Field, "sub", 20, 0.5);
    sub.font = small;
    def.bands.push_back(band("SubRows", BandKind::SubDetail, 4.2, QColor(250, 250, 220), {sub}));
    def.bands.push_back(band("Summary", BandKind::Summary, 15, Qt::white,
                             {placed("Total", ItemKind::Text, "Итого по отчёту", 5, 3)}));
    ReportItem now = placed("Now", ItemKind::DateTime, "", 150, 265);
    def.pageItems.push_back(now);
    def.pageItems.push_back(placed("PageCount", ItemKind::DetailCount, "", 10, 265));

    std::vector<QHash<QString, QString>> rows, subRows;
    for (int i = 0; i < 150; ++i)
        rows.push_back({{"name", names[i % names.size()]},
                        {"note", notes[(i / 2) % notes.size()]},
                        {"amount", amounts[(i / 3) % amounts.size()]}});
    for (int i = 0; i < 2; ++i)
        subRows.push_back({{"sub", QStringLiteral("Подстрока %1").arg(i + 1)}});
    TableCursor master(rows);
    GroupCursor subCursor(subRows);
    ReportGenerator generator(def, &master);
    generator.setSubDetailCursor("SubRows", &subCursor);
    // A clock that moves on between pages, past midnight and back on it.
    auto tick = std::make_shared<int>(0);
    generator.setClock([tick] {
        const QDateTime start(QDate(2004, 12, 31), QTime(23, 59, 58));
        return start.addSecs((*tick)++ % 4);
    });
    return generator.generate();
}

QByteArray savedBytes(const ReportPages &pages)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    pages.write(&buffer);
    return buffer.data();
}

// Where two sets of pages first differ, for the failure message.
QString firstDifference(const ReportPages &got, const ReportPages &expected)
{
    if (got.count() != expected.count())
        return QStringLiteral("%1 pages, expected %2").arg(got.count()).arg(expected.count());
    for (int p = 0; p < got.count(); ++p) {
        const auto &a = got.pages[size_t(p)].primitives, &b = expected.pages[size_t(p)].primitives;
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            if (!(a[i] == b[i]))
                return QStringLiteral(
                           "page %1, primitive %2 (%3 \"%4\" at %5,%6 %7x%8), expected %9 \"%10\" at "
                           "%11,%12 %13x%14")
                    .arg(p + 1)
                    .arg(i)
                    .arg(a[i].name, a[i].text)
                    .arg(a[i].rect.x())
                    .arg(a[i].rect.y())
                    .arg(a[i].rect.width())
                    .arg(a[i].rect.height())
                    .arg(b[i].name, b[i].text)
                    .arg(b[i].rect.x())
                    .arg(b[i].rect.y())
                    .arg(b[i].rect.width())
                    .arg(b[i].rect.height());
        if (a.size() != b.size())
            return QStringLiteral("page %1: %2 primitives, expected %3")
                .arg(p + 1)
                .arg(a.size())
                .arg(b.size());
    }
    return QStringLiteral("the same primitives, other bytes");
}

} // namespace

// The part `area` (tenths of a millimetre) of the page as the renderer paints
// it on white paper, at 8 pixels to the millimetre.
QImage paintArea(const ReportPage &page, const QRectF &area)
{
    constexpr double pixelsPerMm = 8;
    const double s = pixelsPerMm / 10;
    QImage image((area.size() * s).toSize() + QSize(1, 1), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.translate(-area.topLeft() * s);
    renderPage(p, page, pixelsPerMm);
    return image;
}

// One text of the page painted alone, in a box as wide as its text, with a
// margin of paper around it.
struct AloneText {
    QRectF area;
    QImage image;
};
AloneText paintAlone(const ReportPage &page, const Primitive &text)
{
    Primitive alone = text;
    alone.whiteBackground = false;
    alone.rect.setSize(measureText(text.text, text.font));
    ReportPage one;
    one.size = page.size;
    one.primitives = {alone};
    const QRectF area = alone.rect.adjusted(-20, -20, 20, 20);
    return {area, paintArea(one, area)};
}

class TestReport : public QObject
{
    Q_OBJECT

  private slots:
    void fillsPagesByTheSpaceLeft_data();
    void fillsPagesByTheSpaceLeft();
    void emptyReport_data();
    void emptyReport();
    void itemPositionsInTenths_data();
    void itemPositionsInTenths();
    void dateTimeOnEveryPageAtItsPaperPlace();
    void dateTimeText_data();
    void dateTimeText();
    void dateTimeTextInTheDeskLocale_data();
    void dateTimeTextInTheDeskLocale();
    void missingColumnsPrintBlank_data();
    void missingColumnsPrintBlank();
    void longTextStopsAtTheRightMargin();
    void detailCountIsNeverCut_data();
    void detailCountIsNeverCut();
    void numbersAndDatesAreNeverCut_data();
    void numbersAndDatesAreNeverCut();
    void largeCountReadsWholeInThePdf();
    void secondPreviewWhileGeneratingIsIgnored();
    void previewWindow();
    void savedPagesLoadBack();
    void fileDialogsAskForThePath();
    void fileFoldersFollowTheRun();
    void pageStatusIsRead();
    void loadRefusesOtherFiles();
    void pdfExport();
    void layoutDrawingShowsTheDesign();
    void layoutDrawingHidesNoText();
    void layoutDrawingKeepsBandNamesInTheirBands();
    void forms();
    void pagesAsLaidOutBefore_data();
    void pagesAsLaidOutBefore();
    void cursorReadsAsTheDataset();
};

void TestReport::fillsPagesByTheSpaceLeft_data()
{
    QTest::addColumn<int>("cases");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("onLastPage");
    QTest::newRow("1 case") << 1 << 1 << 1;
    QTest::newRow("22 cases fill one page") << 22 << 1 << 22;
    QTest::newRow("23 cases spill one line") << 23 << 2 << 1;
    QTest::newRow("45 cases fill two pages") << 45 << 2 << 23;
    QTest::newRow("46 cases spill onto a third") << 46 << 3 << 1;
}

void TestReport::fillsPagesByTheSpaceLeft()
{
    QFETCH(int, cases);
    QFETCH(int, pages);
    QFETCH(int, onLastPage);
    CasesFixture f(cases);
    TForm13 form(f.dm());
    const std::optional<ReportPages> out = form.QuickRep1->generate();
    QVERIFY(out);
    QCOMPARE(out->count(), pages);

    QStringList units;
    for (int p = 0; p < pages; ++p) {
        const ReportPage &page = out->pages[size_t(p)];
        QCOMPARE(page.size, QSizeF(2159, 2794));
        // The title only on the first page, the column header on every one,
        // at the top margin from the second on.
        QCOMPARE(bandsOf(page, "QRBand1"), p == 0 ? 1 : 0);
        QCOMPARE(bandsOf(page, "QRBand2"), 1);
        QCOMPARE(page.first("QRBand2")->rect.top(), p == 0 ? 206.0 : 100.0);
        QCOMPARE(textsOf(page, "QRLabel2"), QStringList{"Дата"});
        const int details = p == pages - 1 ? onLastPage : (p == 0 ? 22 : 23);
        QCOMPARE(bandsOf(page, "QRBand3"), details);
        units << textsOf(page, "QRDBText2");
        // Nothing below the bottom margin.
        for (const Primitive &prim : page.primitives)
            if (prim.kind == Primitive::Kind::Fill)
                QVERIFY2(prim.rect.bottom() <= 2794 - 100, qPrintable(prim.name));
    }
    QCOMPARE(textsOf(out->pages[0], "QRSysData2"), QStringList{QString::number(cases)});
    QCOMPARE(textsOf(out->pages[0], "QRLabel1"), QStringList{"ОТЧЁТ По отравлениям"});
    QCOMPARE(textsOf(out->pages[0], "QRLabel5"), QStringList{"Число записей-"});

    // Every case once, in the query's order, with all three columns.
    QCOMPARE(units.size(), cases);
    int i = 0;
    for (const ReportPage &page : out->pages) {
        const QStringList dates = textsOf(page, "QRDBText1"), diag = textsOf(page, "QRDBText3"),
                          unit = textsOf(page, "QRDBText2");
        for (int k = 0; k < dates.size(); ++k, ++i)
            QCOMPARE((QStringList{dates[k], unit[k], diag[k]}), f.line(i));
    }
    QCOMPARE(i, cases);

    // The walk leaves ADOQuery1 on its last row, at its end.
    QCOMPARE(f.dm()->ADOQuery1->currentIndex(), cases - 1);
    QVERIFY(f.dm()->ADOQuery1->eof());
    QCOMPARE(f.dm()->ADOQuery1->value("часть").toString(), f.rows().back().unit);
}

void TestReport::emptyReport_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("closed");
    QTest::newRow("a period without cases")
        << "SELECT * FROM T WHERE (T.дата_отравления>#1/1/1990#) AND (T.дата_отравления<#1/1/1991#)" << false;
    QTest::newRow("a failed run leaves ADOQuery1 closed") << "SELECT * FROM нет_такой_таблицы" << true;
}

void TestReport::emptyReport()
{
    QFETCH(QString, statement);
    QFETCH(bool, closed);
    CasesFixture f(5);
    TForm13 form(f.dm());
    Dataset *q = f.dm()->ADOQuery1;
    q->close();
    q->clearSql();
    q->addSql(statement);
    if (closed)
        QVERIFY_THROWS_EXCEPTION(DatabaseError, q->open());
    else
        q->open();
    QCOMPARE(q->isActive(), !closed);

    const std::optional<ReportPages> out = form.QuickRep1->generate();
    QVERIFY(out);
    QCOMPARE(out->count(), 1);
    const ReportPage &page = out->pages[0];
    QCOMPARE(bandsOf(page, "QRBand1"), 1);
    QCOMPARE(textsOf(page, "QRLabel1"), QStringList{"ОТЧЁТ По отравлениям"});
    QCOMPARE(textsOf(page, "QRSysData2"), QStringList{"0"});
    // One detail line, blank, right under the title; no column header.
    QCOMPARE(bandsOf(page, "QRBand2"), 0);
    QCOMPARE(bandsOf(page, "QRBand3"), 1);
    QCOMPARE(page.first("QRBand3")->rect.top(), 206.0);
    for (const char *item : {"QRDBText1", "QRDBText2", "QRDBText3", "QRLabel2", "QRLabel3", "QRLabel4"})
        QVERIFY2(textsOf(page, item).isEmpty(), item);
    QCOMPARE(textsOf(page, "QRSysData1").size(), 1);
}

void TestReport::itemPositionsInTenths_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("occurrence");
    QTest::addColumn<QPoint>("at");
    // Band tops: the title at the top margin (100), each band 10.58 mm,
    // advancing 106 tenths; items offset from their band's corner, rounded.
    QTest::newRow("title") << 0 << "QRLabel1" << 0 << QPoint(100 + 804, 100 + 42);
    QTest::newRow("count caption") << 0 << "QRLabel5" << 0 << QPoint(100 + 1630, 142);
    QTest::newRow("count") << 0 << "QRSysData2" << 0 << QPoint(100 + 1884, 142);
    QTest::newRow("Дата") << 0 << "QRLabel2" << 0 << QPoint(100 + 212, 206 + 42);
    QTest::newRow("Часть") << 0 << "QRLabel3" << 0 << QPoint(100 + 550, 248);
    QTest::newRow("диагноз") << 0 << "QRLabel4" << 0 << QPoint(100 + 953, 248);
    QTest::newRow("first date") << 0 << "QRDBText1" << 0 << QPoint(312, 312 + 21);
    QTest::newRow("first unit") << 0 << "QRDBText2" << 0 << QPoint(650, 333);
    QTest::newRow("first diagnosis") << 0 << "QRDBText3" << 0 << QPoint(1053, 333);
    QTest::newRow("second unit") << 0 << "QRDBText2" << 1 << QPoint(650, 333 + 106);
    QTest::newRow("22nd unit") << 0 << "QRDBText2" << 21 << QPoint(650, 333 + 21 * 106);
    QTest::newRow("date-time, page 1") << 0 << "QRSysData1" << 0 << QPoint(318, 148);
    QTest::newRow("header on page 2") << 1 << "QRLabel2" << 0 << QPoint(312, 100 + 42);
    QTest::newRow("23rd unit, page 2") << 1 << "QRDBText2" << 0 << QPoint(650, 206 + 21);
    QTest::newRow("date-time, page 2") << 1 << "QRSysData1" << 0 << QPoint(318, 148);
}

void TestReport::itemPositionsInTenths()
{
    QFETCH(int, page);
    QFETCH(QString, item);
    QFETCH(int, occurrence);
    QFETCH(QPoint, at);
    CasesFixture f(23);
    TForm13 form(f.dm());
    const std::optional<ReportPages> out = form.QuickRep1->generate();
    QVERIFY(out);
    const auto found = out->pages[size_t(page)].byName(item);
    QVERIFY(int(found.size()) > occurrence);
    const Primitive *p = found[size_t(occurrence)];
    QCOMPARE(p->rect.topLeft(), QPointF(at));
    // Arial 10 on white, as wide as its text.
    QCOMPARE(p->font.family, QString("Arial"));
    QCOMPARE(p->font.pointSize, 10.0);
    QVERIFY(p->whiteBackground);
    QVERIFY(p->rect.width() > 0);
    QCOMPARE(p->rect.width(), measureText(p->text, p->font).width());
}

void TestReport::dateTimeOnEveryPageAtItsPaperPlace()
{
    CasesFixture f(46);
    TForm13 form(f.dm());
    const QDateTime start(QDate(2024, 3, 5), QTime(9, 15, 30));
    int calls = 0;
    form.QuickRep1->setClock([&] { return start.addSecs(60 * calls++); });
    const std::optional<ReportPages> out = form.QuickRep1->generate();
    QVERIFY(out);
    QCOMPARE(out->count(), 3);
    // Read once per page, as the page ends.
    QCOMPARE(calls, 3);
    for (int p = 0; p < 3; ++p) {
        const ReportPage &page = out->pages[size_t(p)];
        const auto dt = page.byName("QRSysData1");
        QCOMPARE(int(dt.size()), 1);
        QCOMPARE(dt[0]->text, report::dateTimeText(start.addSecs(60 * p), true));
        QCOMPARE(dt[0]->rect.topLeft(), QPointF(318, 148));
        QVERIFY(dt[0]->whiteBackground);
        // Drawn after everything else on the page.
        QCOMPARE(indexOf(page, "QRSysData1"), int(page.primitives.size()) - 1);
        if (p == 0) {
            // In the title line, left of the title.
            const QRectF band = page.first("QRBand1")->rect;
            QVERIFY(band.contains(dt[0]->rect.topLeft()));
            QVERIFY(dt[0]->rect.right() < page.first("QRLabel1")->rect.left());
        } else {
            // On the column header line, over the caption "Дата".
            const QRectF caption = page.first("QRLabel2")->rect;
            const QRectF covered = caption.intersected(dt[0]->rect);
            QVERIFY(covered.width() * covered.height() > 0.75 * caption.width() * caption.height());
        }
    }
}

void TestReport::dateTimeText_data()
{
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<bool>("omitMidnight");
    QTest::addColumn<bool>("withTime");
    const QDate d(2004, 1, 12);
    QTest::newRow("midnight, left out") << QDateTime(d, QTime(0, 0)) << true << false;
    QTest::newRow("midnight, kept") << QDateTime(d, QTime(0, 0)) << false << true;
    QTest::newRow("one second past") << QDateTime(d, QTime(0, 0, 1)) << true << true;
    QTest::newRow("afternoon") << QDateTime(d, QTime(15, 4, 27)) << true << true;
}

void TestReport::dateTimeText()
{
    QFETCH(QDateTime, moment);
    QFETCH(bool, omitMidnight);
    QFETCH(bool, withTime);
    const QLocale l;
    const QString date = l.toString(moment.date(), QLocale::ShortFormat);
    const QString text = report::dateTimeText(moment, omitMidnight);
    if (!withTime) {
        QCOMPARE(text, date);
        return;
    }
    QVERIFY2(text.startsWith(date + u' '), qPrintable(text));
    const QString time = text.mid(date.size() + 1);
    QVERIFY2(time.contains(QString::number(moment.time().second()).rightJustified(2, u'0')),
             qPrintable(time));
    // The time reads back in the locale's own long format, minus the zone.
    QVERIFY2(!time.contains(moment.timeZoneAbbreviation()), qPrintable(time));
    QVERIFY2(time == time.trimmed() && !time.isEmpty(), qPrintable(time));
}

// The date-time item in the locale chosen at start: Russian for a bare C or
// POSIX system locale.
void TestReport::dateTimeTextInTheDeskLocale_data()
{
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("printed");
    QTest::newRow("C") << "C"
                       << "12.01.2004 15:04:27";
    QTest::newRow("POSIX") << "POSIX"
                           << "12.01.2004 15:04:27";
    QTest::newRow("en_US") << "en_US"
                           << "1/12/04 3:04:27 PM";
    QTest::newRow("ru_RU") << "ru_RU"
                           << "12.01.2004 15:04:27";
}

void TestReport::dateTimeTextInTheDeskLocale()
{
    QFETCH(QString, system);
    const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::system()); });
    QLocale::setDefault(deskLocale(QLocale(system)));
    QTEST(report::dateTimeText(QDateTime(QDate(2004, 1, 12), QTime(15, 4, 27)), true), "printed");
}

void TestReport::missingColumnsPrintBlank_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QStringList>("printed");
    QTest::newRow("unit and patient") << "SELECT ФИО_больного, часть FROM T" << QStringList{"QRDBText2"};
    QTest::newRow("none of the three") << "SELECT Код_записи, ФИО_больного FROM T" << QStringList{};
    QTest::newRow("date and diagnosis")
        << "SELECT диагноз, дата_отравления FROM T" << QStringList{"QRDBText1", "QRDBText3"};
}

void TestReport::missingColumnsPrintBlank()
{
    QFETCH(QString, statement);
    QFETCH(QStringList, printed);
    CasesFixture f(3);
    TForm13 form(f.dm());
    Dataset *q = f.dm()->ADOQuery1;
    q->close();
    q->clearSql();
    q->addSql(statement);
    q->open();
    const std::optional<ReportPages> out = form.QuickRep1->generate();
    QVERIFY(out);
    const ReportPage &page = out->pages[0];
    QCOMPARE(bandsOf(page, "QRBand3"), 3);
    QCOMPARE(textsOf(page, "QRSysData2"), QStringList{"3"});
    for (int c = 0; c < 3; ++c) {
        const QString item = QStringLiteral("QRDBText%1").arg(c + 1);
        QStringList expected;
        if (printed.contains(item))
            for (int i = 0; i < 3; ++i)
                expected << f.line(i)[c];
        QCOMPARE(textsOf(page, item), expected);
    }
}

void TestReport::longTextStopsAtTheRightMargin()
{
    CasesFixture f(1);
    const QString longText =
        QStringLiteral("Острое отравление неустановленным веществом ").repeated(6).trimmed();
    f.db().exec(QStringLiteral("UPDATE T SET диагноз = '%1'").arg(longText));
    f.dm()->ADOQuery1->close();
    f.dm()->ADOQuery1->open();
    TForm13 form(f.dm());
    const std::optional<ReportPages> out = form.QuickRep1->generate();
    QVERIFY(out);
    const ReportPage &page = out->pages[0];
    const Primitive *diagnosis = page.first("QRDBText3");
    QVERIFY(diagnosis);
    QCOMPARE(diagnosis->text, longText);
    QVERIFY(measureText(longText, diagnosis->font).width() > 2059 - 1053);
    // Cut at the right margin: 100 + 1959 tenths.
    QCOMPARE(diagnosis->rect.right(), 2059.0);

    // Painted, the text reaches the margin and nothing lies beyond it.
    const double pxPerMm = 4;
    QImage image(qRound(215.9 * pxPerMm), qRound(279.4 * pxPerMm), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        renderPage(painter, page, pxPerMm);
    }
    const int margin = qRound(205.9 * pxPerMm);
    const int top = qRound(diagnosis->rect.top() / 10 * pxPerMm),
              bottom = qRound(diagnosis->rect.bottom() / 10 * pxPerMm);
    int inkBefore = 0, inkBeyond = 0;
    for (int y = top; y <= bottom; ++y) {
        for (int x = margin - 40; x < margin - 1; ++x)
            inkBefore += qGray(image.pixel(x, y)) < 128;
        for (int x = margin + 2; x < image.width(); ++x)
            inkBeyond += qGray(image.pixel(x, y)) < 250;
    }
    QVERIFY(inkBefore > 0);
    QCOMPARE(inkBeyond, 0);
}

void TestReport::detailCountIsNeverCut_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("asDesigned");
    QTest::newRow("12") << 12 << true;
    QTest::newRow("9999") << 9999 << true;
    QTest::newRow("94941") << 94941 << true;
    QTest::newRow("1234567") << 1234567 << true;
    // Ten digits would leave the paper where designed: moved left instead.
    QTest::newRow("2147483647") << 2147483647 << false;
}

void TestReport::detailCountIsNeverCut()
{
    QFETCH(int, rows);
    QFETCH(bool, asDesigned);
    const ReportDefinition def = periodReportDefinition();
    SizedCursor cursor(rows, {"01.01.2003", "Часть 1", "Отравление"});
    ReportGenerator generator(def, &cursor);
    const ReportPages pages = generator.generate();
    QCOMPARE(pages.count(), 1);
    const ReportPage &page = pages.pages[0];
    const Primitive *count = page.first("QRSysData2");
    QVERIFY(count);
    QCOMPARE(count->text, QString::number(rows));
    // As wide as its digits, all of them on the paper.
    QCOMPARE(count->rect.width(), measureText(count->text, count->font).width());
    QVERIFY(count->rect.right() <= def.page.width());
    QCOMPARE(count->rect.top(), 142.0);
    const Primitive *caption = page.first("QRLabel5");
    QVERIFY(caption);
    if (asDesigned) {
        // Right after "Число записей-", running on into the margin if need be.
        QCOMPARE(count->rect.left(), 100.0 + 1884);
        QVERIFY(count->rect.left() >= caption->rect.right() - 1);
    } else {
        QVERIFY(count->rect.left() < 100.0 + 1884);
        QVERIFY(count->rect.right() > def.page.width() - 1);
    }
    // Drawn, it shows beyond the right margin whenever it is that long.
    const double pxPerMm = 4;
    QImage image(qRound(215.9 * pxPerMm), qRound(279.4 * pxPerMm), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        renderPage(painter, page, pxPerMm);
    }
    int inkBeyond = 0;
    for (int y = qRound(count->rect.top() / 10 * pxPerMm); y <= qRound(count->rect.bottom() / 10 * pxPerMm);
         ++y)
        for (int x = qRound(205.9 * pxPerMm) + 2; x < image.width(); ++x)
            inkBeyond += qGray(image.pixel(x, y)) < 128;
    QCOMPARE(inkBeyond > 0, count->rect.right() > 2059 + 5);
}

void TestReport::numbersAndDatesAreNeverCut_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("whole");
    QTest::newRow("field: a number") << int(ItemKind::Field) << "12345678901234" << true;
    QTest::newRow("field: an amount") << int(ItemKind::Field) << "-12 345 678,90" << true;
    QTest::newRow("field: too long for the margin")
        << int(ItemKind::Field) << "123456789012345678901" << true;
    QTest::newRow("field: a date and time") << int(ItemKind::Field) << "12.01.2004 15:04:27" << true;
    QTest::newRow("field: words") << int(ItemKind::Field) << "Острое отравление угарным газом" << false;
    QTest::newRow("field: a unit with its number") << int(ItemKind::Field) << "в/ч 40100, 3 рота" << false;
    QTest::newRow("date-time") << int(ItemKind::DateTime) << "" << true;
}

// On a band of its own, an item set 20 mm short of the right margin.
void TestReport::numbersAndDatesAreNeverCut()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(bool, whole);
    ReportDefinition def;
    ReportBand band;
    band.name = "Band";
    band.kind = BandKind::Detail;
    ReportItem item;
    item.name = "Item";
    item.kind = ItemKind(kind);
    item.text = "поле";
    item.left = def.page.bandWidth() - mm(20);
    band.items.push_back(item);
    def.bands.push_back(band);
    SizedCursor cursor(1, {text});
    ReportGenerator generator(def, &cursor);
    generator.setClock([] { return QDateTime(QDate(2004, 12, 28), QTime(23, 59, 58)); });
    const ReportPages pages = generator.generate();
    const Primitive *p = pages.pages.at(0).first("Item");
    QVERIFY(p);
    const double width = measureText(p->text, p->font).width();
    QVERIFY2(width > mm(20), qPrintable(p->text));
    const double margin = def.page.width() - def.page.marginRight, paper = def.page.width();
    const double designed = def.page.marginLeft + item.left;
    if (whole) {
        // Into the margin; moved left only as far as the paper's edge asks.
        QCOMPARE(p->rect.width(), width);
        QVERIFY(p->rect.right() > margin && p->rect.right() <= paper);
        QCOMPARE(p->rect.left(), designed + width <= paper ? designed : std::floor(paper - width));
    } else {
        QCOMPARE(p->rect.left(), designed);
        QCOMPARE(p->rect.right(), margin);
    }
}

void TestReport::largeCountReadsWholeInThePdf()
{
    QTemporaryDir dir;
    const ReportDefinition def = periodReportDefinition();
    SizedCursor cursor(94941, {"01.01.2003"});
    ReportGenerator generator(def, &cursor);
    const QString path = dir.filePath("count.pdf");
    const ReportPages pages = generator.generate();
    exportPdf(pages, path, "QuickRep1");
    const QString text = run("pdftotext", {"-layout", path, "-"});
    QVERIFY2(text.contains(QRegularExpression("Число записей-\\s*94941\\b")), qPrintable(text));

    // The text layer keeps clipped glyphs too: the paper shows what is drawn.
    // The ink of the count's line ends with its last digit, past the margin.
    const QString png = dir.filePath("count");
    run("pdftoppm", {"-png", "-r", "254", "-f", "1", "-l", "1", "-singlefile", path, png});
    const QImage image(png + ".png");
    QCOMPARE(image.width(), qRound(215.9 * 10));
    const QRectF count = pages.pages[0].first("QRSysData2")->rect; // tenths = pixels at 254 dpi
    int inkRight = -1;
    for (int y = qRound(count.top()); y < qRound(count.bottom()); ++y)
        for (int x = qRound(count.left()); x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                inkRight = qMax(inkRight, x);
    QVERIFY2(inkRight > 2059 + 10, qPrintable(QString::number(inkRight)));
    QVERIFY2(qAbs(inkRight - count.right()) < 10, qPrintable(QString::number(inkRight)));
}

void TestReport::secondPreviewWhileGeneratingIsIgnored()
{
    CasesFixture f(30);
    TForm13 form(f.dm());
    Report *rep = form.QuickRep1;
    int started = 0;
    bool nestedPreview = true, nestedGenerate = true;
    connect(rep, &Report::generationStarted, this, [&] {
        ++started;
        QVERIFY(rep->isGenerating());
        nestedPreview = rep->preview();
        nestedGenerate = rep->generate().has_value();
    });
    const std::optional<ReportPages> out = rep->generate();
    QVERIFY(out);
    QCOMPARE(out->count(), 2);
    QCOMPARE(started, 1);
    QVERIFY(!nestedPreview);
    QVERIFY(!nestedGenerate);
    QVERIFY(!rep->previewWindow());
    QVERIFY(!rep->isGenerating());
    // Afterwards the report is free again.
    QVERIFY(rep->generate());
}

void TestReport::previewWindow()
{
    CasesFixture f(23);
    TForm13 form13(f.dm());
    TForm14 form14(f.dm());
    form13.show();
    form14.show();
    bool checked = false;
    whenPreviewOpens(form13.QuickRep1, [&](ReportPreview *w) {
        QVERIFY(w->isVisible());
        QVERIFY(w->windowState() & Qt::WindowMaximized);
        QCOMPARE(w->windowModality(), Qt::NonModal);
        QLabel *status = statusOf(w);
        QVERIFY(status);
        QCOMPARE(status->text(), QString("Страница 1 из 2"));
        QCOMPARE(w->pages().count(), 2);
        QVERIFY(activate(w));

        // Paging by the keys of a document viewer and by the buttons.
        const struct {
            Qt::Key key;
            int page;
        } keys[] = {{Qt::Key_PageDown, 2}, {Qt::Key_PageDown, 2}, {Qt::Key_Home, 1},
                    {Qt::Key_End, 2},      {Qt::Key_PageUp, 1},   {Qt::Key_PageUp, 1}};
        for (const auto &k : keys) {
            QTest::keyClick(w, k.key);
            QCOMPARE(status->text(), QStringLiteral("Страница %1 из 2").arg(k.page));
        }
        auto *next = w->findChild<QToolButton *>(QStringLiteral("NextButton"));
        QVERIFY(next);
        QCOMPARE(next->accessibleName(), QString("Следующая"));
        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(status->text(), QString("Страница 2 из 2"));
        QVERIFY(!next->isEnabled());

        // Zoom: 100 % is the paper's size on the screen; the fits follow the room.
        auto *area = w->findChild<QScrollArea *>(QStringLiteral("PageArea"));
        w->action("Actual")->trigger();
        QCOMPARE(w->pixelsPerMm(), w->logicalDpiX() / 25.4);
        w->action("FitWidth")->trigger();
        const double sheetWidth = 215.9 * w->pixelsPerMm();
        QVERIFY(qAbs(sheetWidth - (area->viewport()->width() - 32)) < 1.0);
        QTest::keyClick(w, Qt::Key_F);
        QCOMPARE(w->zoom(), ReportPreview::Zoom::FitPage);
        QVERIFY(279.4 * w->pixelsPerMm() <= area->viewport()->height() - 32 + 1.0);
        QVERIFY(215.9 * w->pixelsPerMm() <= area->viewport()->width() - 32 + 1.0);
        QTest::keyClick(w, Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(w->zoom(), ReportPreview::Zoom::Actual);

        // The other windows work meanwhile: a new period run from Form14.
        form14.Edit1->setText("1/1/2003");
        form14.Edit2->setText("1/20/2003");
        QTest::mouseClick(form14.Button1, Qt::LeftButton);
        QVERIFY(form14.Memo1->toPlainText().contains("#1/20/2003#"));
        QVERIFY(f.dm()->ADOQuery1->isActive());
        const QDateTime from(QDate(2003, 1, 1), QTime(0, 0)), to(QDate(2003, 1, 20), QTime(0, 0));
        const auto inPeriod = std::count_if(f.rows().begin(), f.rows().end(), [&](const CaseRow &r) {
            return r.poisoned > from && r.poisoned < to;
        });
        QVERIFY(inPeriod > 0 && inPeriod < 22);
        QCOMPARE(f.dm()->ADOQuery1->recordCount(), int(inPeriod));
        // Pressing Просмотр again refreshes this window with that result.
        QTest::mouseClick(form13.Button1, Qt::LeftButton);
        QCOMPARE(form13.QuickRep1->previewWindow(), w);
        QCOMPARE(status->text(), QString("Страница 1 из 1"));
        QCOMPARE(textsOf(w->pages().pages[0], "QRSysData2"), QStringList{QString::number(inPeriod)});

        checked = true;
        QTest::mouseClick(w->findChild<QToolButton *>(QStringLiteral("CloseButton")), Qt::LeftButton);
    });
    QTest::mouseClick(form13.Button1, Qt::LeftButton);
    // The click came back only once the preview was closed.
    QVERIFY(checked);
    QVERIFY(!form13.QuickRep1->previewWindow());
    QCOMPARE(f.dm()->ADOQuery1->currentIndex(), f.dm()->ADOQuery1->recordCount() - 1);
}

void TestReport::savedPagesLoadBack()
{
    QTemporaryDir dir;
    CasesFixture f(23);
    TForm13 form(f.dm());
    // Both previews must print the same moment, or a second passing between
    // them would tell the pages apart.
    form.QuickRep1->setClock([] { return QDateTime(QDate(2004, 1, 12), QTime(9, 30)); });
    const QString path = dir.filePath("period.tbrep");
    const QString filter = QStringLiteral("Сохранённый отчёт (*.tbrep)");
    ReportPages saved;
    QList<Asked> asked;
    whenPreviewOpens(form.QuickRep1, [&](ReportPreview *w) {
        saved = w->pages();
        answerWith(w, path, &asked);
        w->action("Save")->trigger();
        w->close();
    });
    QVERIFY(form.QuickRep1->preview());
    const QList<Asked> askedToSave{{"Сохранить отчёт", filter, true}};
    QCOMPARE(asked, askedToSave);
    QVERIFY(QFileInfo::exists(path));
    QCOMPARE(saved.count(), 2);

    // A name without the extension gets it.
    asked.clear();
    whenPreviewOpens(form.QuickRep1, [&](ReportPreview *w) {
        answerWith(w, dir.filePath("bare"), &asked);
        w->action("Save")->trigger();
        w->close();
    });
    QVERIFY(form.QuickRep1->preview());
    QCOMPARE(asked.size(), 1);
    QVERIFY(ReportPages::load(dir.filePath("bare.tbrep")) == saved);

    // A later preview of other data loads the saved pages back, unchanged.
    f.db().exec("DELETE FROM T");
    f.dm()->ADOQuery1->close();
    f.dm()->ADOQuery1->open();
    bool loaded = false;
    asked.clear();
    whenPreviewOpens(form.QuickRep1, [&](ReportPreview *w) {
        QCOMPARE(w->pages().count(), 1);
        QVERIFY(activate(w));
        answerWith(w, path, &asked);
        QTest::keyClick(w, Qt::Key_O, Qt::ControlModifier);
        const QList<Asked> askedToOpen{{"Открыть отчёт", filter, false}};
        QCOMPARE(asked, askedToOpen);
        QVERIFY(w->pages() == saved);
        QCOMPARE(statusOf(w)->text(), QString("Страница 1 из 2"));

        // Cancelling the question leaves the pages as they are.
        answerWith(w, QString(), &asked);
        w->action("Load")->trigger();
        QCOMPARE(asked.size(), 2);
        QVERIFY(w->pages() == saved);
        loaded = true;
        w->close();
    });
    QVERIFY(form.QuickRep1->preview());
    QVERIFY(loaded);
    QVERIFY(ReportPages::load(path) == saved);
}

void TestReport::fileDialogsAskForThePath()
{
    QTemporaryDir dir;
    const QString documents = dir.filePath("Документы");
    QVERIFY(QDir().mkpath(documents));
    useDocumentsFolder(documents);
    QVERIFY(QDir().mkpath(dir.filePath("отчёты")));
    CasesFixture f(23);
    TForm13 form(f.dm());
    const QString path = dir.filePath("отчёты/period.tbrep");
    const QStringList filters{QStringLiteral("Сохранённый отчёт (*.tbrep)")};
    ReportPages saved;
    bool checked = false;
    whenPreviewOpens(form.QuickRep1, [&](ReportPreview *w) {
        saved = w->pages();
        {
            FileDialogAnswer answer(path);
            w->action("Save")->trigger();
            QVERIFY2(answer.strays.isEmpty(), qPrintable(answer.strays.join('\n')));
            QVERIFY(answer.answered);
            QVERIFY(!answer.late);
            QVERIFY(!answer.nativeDialog);
            QCOMPARE(answer.caption, QString("Сохранить отчёт"));
            QCOMPARE(answer.folder, documents);
            QCOMPARE(answer.filters, filters);
            QCOMPARE(answer.mode, QFileDialog::AcceptSave);
        }
        QVERIFY(ReportPages::load(path) == saved);

        // Other pages in the window; Open brings the saved ones back.
        w->setPages(ReportPages{});
        {
            FileDialogAnswer answer(path);
            w->action("Load")->trigger();
            QVERIFY2(answer.strays.isEmpty(), qPrintable(answer.strays.join('\n')));
            QVERIFY(answer.answered);
            QVERIFY(!answer.late);
            QVERIFY(!answer.nativeDialog);
            QCOMPARE(answer.caption, QString("Открыть отчёт"));
            QCOMPARE(answer.folder, dir.filePath("отчёты"));
            QCOMPARE(answer.filters, filters);
            QCOMPARE(answer.mode, QFileDialog::AcceptOpen);
        }
        QVERIFY(w->pages() == saved);
        checked = true;
    });
    QVERIFY(form.QuickRep1->preview());
    QVERIFY(checked);
    QCOMPARE(saved.count(), 2);
}

void TestReport::fileFoldersFollowTheRun()
{
    QTemporaryDir dir;
    const QString documents = dir.filePath("Документы");
    QVERIFY(QDir().mkpath(documents));
    useDocumentsFolder(documents);
    for (const char *sub : {"a", "b"})
        QVERIFY(QDir(dir.path()).mkdir(sub));
    CasesFixture f(3);
    TForm13 form(f.dm());
    const std::optional<ReportPages> pages = form.QuickRep1->generate();
    QVERIFY(pages);
    QStringList folders;
    {
        ReportPreview w(*pages);
        // The first question starts in the documents folder.
        answerFrom(&w, dir.filePath("a/one.tbrep"), &folders);
        w.action("Save")->trigger();
        QVERIFY(QFileInfo::exists(dir.filePath("a/one.tbrep")));
        // Each later one where the last file was named, whatever the command.
        answerFrom(&w, dir.filePath("b/two"), &folders);
        w.action("ExportPdf")->trigger();
        QVERIFY(QFileInfo::exists(dir.filePath("b/two.pdf")));
        answerFrom(&w, dir.filePath("a/one.tbrep"), &folders);
        w.action("Load")->trigger();
    }
    // For the whole run: another preview starts there too, and a question
    // cancelled leaves the folder as it was.
    ReportPreview w(*pages);
    answerFrom(&w, QString(), &folders);
    w.action("Save")->trigger();
    w.action("ExportPdf")->trigger();
    QCOMPARE(folders, (QStringList{documents, dir.filePath("a"), dir.filePath("b"), dir.filePath("a"),
                                   dir.filePath("a")}));

    // Without a documents folder, the home folder; never the working one.
    ReportPreview::setLastFileFolder(QString());
    QVERIFY(QDir(documents).removeRecursively());
    folders.clear();
    w.action("Save")->trigger();
    QCOMPARE(folders, QStringList{QDir::homePath()});
    ReportPreview::setLastFileFolder(QString());
}

// Screen readers read the page status by its text.
void TestReport::pageStatusIsRead()
{
    CasesFixture f(23);
    TForm13 form(f.dm());
    const std::optional<ReportPages> pages = form.QuickRep1->generate();
    QVERIFY(pages);
    QCOMPARE(pages->count(), 2);
    ReportPreview w(*pages);
    QLabel *label = statusOf(&w);
    QVERIFY(label);
    QAccessibleInterface *status = QAccessible::queryAccessibleInterface(label);
    QVERIFY(status);
    QCOMPARE(status->role(), QAccessible::StaticText);
    QCOMPARE(status->text(QAccessible::Name), QString("Страница 1 из 2"));

    // What it reads follows the page shown.
    w.nextPage();
    QCOMPARE(status->text(QAccessible::Name), QString("Страница 2 из 2"));
}

void TestReport::loadRefusesOtherFiles()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("not-a-report.tbrep");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4 something else entirely");
    }
    QVERIFY_THROWS_EXCEPTION(TbError, ReportPages::load(path));

    // A file cut short is refused too, not half read.
    CasesFixture f(3);
    TForm13 form(f.dm());
    const std::optional<ReportPages> pages = form.QuickRep1->generate();
    const QString whole = dir.filePath("whole.tbrep");
    pages->save(whole);
    QFile in(whole);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    QFile cut(dir.filePath("cut.tbrep"));
    QVERIFY(cut.open(QIODevice::WriteOnly));
    cut.write(bytes.left(bytes.size() / 2));
    cut.close();
    QVERIFY_THROWS_EXCEPTION(TbError, ReportPages::load(cut.fileName()));
    QVERIFY(ReportPages::load(whole) == *pages);
}

void TestReport::pdfExport()
{
    QTemporaryDir dir;
    CasesFixture f(23);
    TForm13 form(f.dm());
    const QString path = dir.filePath("period.pdf");
    QList<Asked> asked;
    whenPreviewOpens(form.QuickRep1, [&](ReportPreview *w) {
        answerWith(w, dir.filePath("period"), &asked);
        w->action("ExportPdf")->trigger();
        w->close();
    });
    QVERIFY(form.QuickRep1->preview());
    const QList<Asked> askedToExport{{"Экспорт в PDF", "Документ PDF (*.pdf)", true}};
    QCOMPARE(asked, askedToExport);

    const QString info = run("pdfinfo", {path});
    QVERIFY2(info.contains(QRegularExpression("Pages:\\s+2\\n")), qPrintable(info));
    QVERIFY2(info.contains("612 x 792 pts (letter)"), qPrintable(info));
    const QString text = run("pdftotext", {"-layout", path, "-"});
    QVERIFY2(text.contains("ОТЧЁТ По отравлениям"), qPrintable(text));
    QVERIFY2(text.contains(QRegularExpression("Число записей-\\s*23")), qPrintable(text));
    for (int i = 0; i < 23; ++i)
        QVERIFY2(text.contains(f.rows()[size_t(i)].diagnosis), qPrintable(f.rows()[size_t(i)].diagnosis));

    // It rasterises as a letter page.
    const QString png = dir.filePath("page");
    run("pdftoppm", {"-png", "-r", "80", "-f", "1", "-l", "1", "-singlefile", path, png});
    QImage image(png + ".png");
    QCOMPARE(image.size(), QSize(680, 880));
}

void TestReport::layoutDrawingShowsTheDesign()
{
    CasesFixture f(0);
    TForm13 form(f.dm());
    const ReportPage &d = form.ReportLayout->drawing();
    // Each band once, stacked from the top margin, with its items where designed.
    QCOMPARE(d.first("QRBand1")->rect, QRectF(100, 100, 1959, 106));
    QCOMPARE(d.first("QRBand2")->rect.top(), 206.0);
    QCOMPARE(d.first("QRBand3")->rect.top(), 312.0);
    for (const char *name : {"QRLabel1", "QRLabel5", "QRLabel2", "QRLabel3", "QRLabel4"})
        QVERIFY2(d.first(name), name);
    QCOMPARE(d.first("QRLabel1")->rect.topLeft(), QPointF(904, 142));
    QCOMPARE(d.first("QRDBText1")->text, QString("дата_отравления"));
    QCOMPARE(d.first("QRDBText3")->rect.topLeft(), QPointF(1053, 333));
    QCOMPARE(d.first("QRSysData1")->rect.topLeft(), QPointF(318, 148));
}

void TestReport::layoutDrawingHidesNoText()
{
    CasesFixture f(0);
    TForm13 form(f.dm());
    const ReportPage &d = form.ReportLayout->drawing();
    // Every ink pixel of each text painted alone stays ink in the whole
    // drawing: no band edge cuts it and nothing drawn later covers it.
    int texts = 0;
    for (const Primitive &p : d.primitives) {
        if (p.kind != Primitive::Kind::Text)
            continue;
        ++texts;
        const AloneText alone = paintAlone(d, p);
        const QImage drawn = paintArea(d, alone.area);
        // Ink: a third of the way from the text's colour to the paper;
        // lost: more than two thirds of the way.
        const int colour = qGray(p.font.colour.rgb());
        const int inked = colour + (255 - colour) / 3;
        const int paper = colour + 2 * (255 - colour) / 3;
        int ink = 0, lost = 0;
        for (int y = 0; y < alone.image.height(); ++y)
            for (int x = 0; x < alone.image.width(); ++x)
                if (qGray(alone.image.pixel(x, y)) <= inked) {
                    ++ink;
                    lost += qGray(drawn.pixel(x, y)) > paper;
                }
        QVERIFY2(ink > 0, qPrintable(p.name));
        QVERIFY2(lost == 0, qPrintable(QStringLiteral("%1 «%2»: %3 of %4 ink pixels hidden")
                                           .arg(p.name, p.text)
                                           .arg(lost)
                                           .arg(ink)));
    }
    QCOMPARE(texts, 3 + 3 + 3 + 3 + 1); // three band names, eight band items, the page item
    QCOMPARE(textsOf(d, "QRLabel5"), QStringList{"Число записей-"});
}

void TestReport::layoutDrawingKeepsBandNamesInTheirBands()
{
    CasesFixture f(0);
    TForm13 form(f.dm());
    const ReportPage &d = form.ReportLayout->drawing();
    for (const char *name : {"QRBand1", "QRBand2", "QRBand3"}) {
        const Primitive *band = d.first(name);
        QVERIFY2(band && band->kind == Primitive::Kind::Fill, name);
        const std::vector<const Primitive *> captions = [&] {
            std::vector<const Primitive *> out;
            for (const Primitive *p : d.byName(name))
                if (p->kind == Primitive::Kind::Text)
                    out.push_back(p);
            return out;
        }();
        QCOMPARE(int(captions.size()), 1);
        const Primitive &caption = *captions.front();
        QVERIFY2(caption.text.endsWith(QLatin1String(name)), qPrintable(caption.text));

        // Its ink keeps clear of the band's dashed edges, by half a millimetre
        // (two pixels of a common screen) at least.
        const AloneText alone = paintAlone(d, caption);
        QRect inkPixels;
        for (int y = 0; y < alone.image.height(); ++y)
            for (int x = 0; x < alone.image.width(); ++x)
                if (qGray(alone.image.pixel(x, y)) < 200)
                    inkPixels |= QRect(x, y, 1, 1);
        QVERIFY2(!inkPixels.isEmpty(), name);
        const QRectF ink(alone.area.topLeft() + QPointF(inkPixels.topLeft()) / 0.8,
                         QSizeF(inkPixels.size()) / 0.8);
        QVERIFY2(band->rect.adjusted(5, 5, -5, -5).contains(ink),
                 qPrintable(QStringLiteral("%1: ink %2,%3 %4x%5 in band %6,%7 %8x%9")
                                .arg(name)
                                .arg(ink.x())
                                .arg(ink.y())
                                .arg(ink.width())
                                .arg(ink.height())
                                .arg(band->rect.x())
                                .arg(band->rect.y())
                                .arg(band->rect.width())
                                .arg(band->rect.height())));

        // And it shares its place with no item.
        for (const Primitive &p : d.primitives)
            if (p.kind == Primitive::Kind::Text && p.name != caption.name)
                QVERIFY2(!p.rect.intersects(caption.rect), qPrintable(caption.text + " / " + p.name));
    }
}

void TestReport::forms()
{
    CasesFixture f(0);
    TForm13 form13(f.dm());
    TForm14 form14(f.dm());
    form13.setPeriodWindow(&form14);
    QCOMPARE(form13.objectName(), QString("Form13"));
    QCOMPARE(form13.windowTitle(), QString("Отчёт"));
    QCOMPARE(form13.QuickRep1->objectName(), QString("QuickRep1"));
    QCOMPARE(form14.objectName(), QString("Form14"));
    QCOMPARE(form14.windowTitle(), QString("Форма задания даты для вывода диагнозов в отчёт"));
    form13.show();
    form14.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form13));

    // Form13: three buttons in one row over the scrollable layout.
    const QList<QPushButton *> buttons{form13.Button1, form13.Button2, form13.Button3};
    const QStringList captions{"Просмотр", "Печать", "Установить начальную и конечную дату для вывода"};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(buttons[i]->text(), captions[i]);
        QCOMPARE(buttons[i]->accessibleName(), captions[i]);
        QCOMPARE(buttons[i]->y(), form13.Button1->y());
        if (i > 0)
            QVERIFY(buttons[i]->x() > buttons[i - 1]->geometry().right());
    }
    QVERIFY(form13.ScrollBox1->y() > form13.Button1->geometry().bottom());
    QCOMPARE(form13.ScrollBox1->widget(), form13.ReportLayout);

    // Form14's controls, their texts and their places.
    QCOMPARE(form14.Label1->text(), QString("Начальная"));
    QCOMPARE(form14.Edit1->text(), QString("1/12/1977"));
    QCOMPARE(form14.Label2->text(), QString("Конечная"));
    QCOMPARE(form14.Edit2->text(), QString("1/12/2004"));
    QCOMPARE(form14.Button1->text(), QString("Установить"));
    QCOMPARE(form14.Memo1->toPlainText(), QString("SQL монитор"));
    QCOMPARE(form14.Label3->text(), QString("внимание !!! ММ/День/Год"));
    QVERIFY(form14.Label1->geometry().bottom() < form14.Edit1->y());
    QVERIFY(form14.Label2->geometry().bottom() < form14.Edit2->y());
    QVERIFY(form14.Button1->x() > form14.Edit2->geometry().right());
    QVERIFY(form14.Memo1->y() > form14.Edit1->geometry().bottom());
    QVERIFY(form14.Label3->x() > form14.Memo1->geometry().right());
    QVERIFY(form14.Memo1->height() <
            2 * form14.Memo1->fontMetrics().lineSpacing() + 2 * form14.Memo1->frameWidth());
    QCOMPARE(form14.Label3->palette().color(QPalette::WindowText), QColor(Qt::red));
    QCOMPARE(form14.Memo1->palette().color(QPalette::Base), QColor(0xc0, 0xc0, 0xc0));

    // Focus order Edit1, Edit2, Button1, Memo1.
    form14.activateWindow();
    form14.Edit1->setFocus();
    QWidget *order[] = {form14.Edit2, form14.Button1, form14.Memo1};
    QWidget *w = form14.Edit1;
    for (QWidget *expected : order) {
        w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus))
            w = w->nextInFocusChain();
        QCOMPARE(w, expected);
    }

    // Button3 shows Form14 modeless; Form13 stays.
    form14.hide();
    QTest::mouseClick(form13.Button3, Qt::LeftButton);
    QVERIFY(form14.isVisible());
    QVERIFY(form13.isVisible());

    // Both open centred on the desktop.
    for (QWidget *win : {static_cast<QWidget *>(&form13), static_cast<QWidget *>(&form14)}) {
        const QPoint centre = win->screen()->availableGeometry().center();
        QVERIFY2((win->geometry().center() - centre).manhattanLength() <= 2, qPrintable(win->objectName()));
    }

    // Form14's run: the dates' statement into ADOQuery1 through its monitor.
    form14.Edit1->setText("1/1/1990");
    form14.Edit2->setText("1/1/1991");
    QTest::mouseClick(form14.Button1, Qt::LeftButton);
    QVERIFY(form14.Memo1->toPlainText().contains("#1/1/1990#"));
    QCOMPARE(f.dm()->ADOQuery1->sqlText(), form14.Memo1->toPlainText());
    QVERIFY(f.dm()->ADOQuery1->isActive());
    QVERIFY(form14.isVisible());
}

// The pages come out exactly as the layout made them when these files were
// written (tests/report/pages-*.tbrep, saved by the generator as it was before
// its measurements were cached): every position, size and text, byte for
// byte in the saved form. A change of the fonts installed changes them too;
// TOXBASE_WRITE_PAGES=<folder> saves the pages there to look at or replace.
void TestReport::pagesAsLaidOutBefore_data()
{
    QTest::addColumn<QString>("report");
    QTest::newRow("period report of 300 cases") << "period";
    QTest::newRow("every kind of item") << "items";
}

void TestReport::pagesAsLaidOutBefore()
{
    QFETCH(QString, report);
    // The dates read the same whatever the machine's own locale.
    const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::system()); });
    QLocale::setDefault(deskLocale(QLocale(QStringLiteral("ru_RU"))));

    ReportPages pages;
    if (report == "period") {
        CasesFixture f(300);
        TForm13 form(f.dm());
        form.QuickRep1->setClock([] { return QDateTime(QDate(2004, 1, 12), QTime(9, 30, 15)); });
        std::optional<ReportPages> out = form.QuickRep1->generate();
        QVERIFY(out);
        pages = std::move(*out);
    } else {
        pages = everyKindOfItem();
    }
    const QString file = QStringLiteral("pages-%1.tbrep").arg(report);
    if (const QByteArray out = qgetenv("TOXBASE_WRITE_PAGES"); !out.isEmpty())
        pages.save(QDir(QString::fromLocal8Bit(out)).filePath(file));

    const QString path = QFINDTESTDATA(file);
    QVERIFY2(!path.isEmpty(), qPrintable(file));
    QFile expectedFile(path);
    QVERIFY(expectedFile.open(QIODevice::ReadOnly));
    const QByteArray expected = expectedFile.readAll();
    QVERIFY(pages.count() > 3);
    if (savedBytes(pages) != expected)
        QFAIL(qPrintable(firstDifference(pages, ReportPages::load(path))));
}

// The report's cursor gives every field the dataset's own display text, also
// for values that differ only in their time or kind, come back in later rows,
// or sit in another column after the dataset was opened again mid-walk.
void TestReport::cursorReadsAsTheDataset()
{
    CasesFixture f(0);
    const QStringList dates{"2004-01-12 00:00:00", "2004-01-12 15:04:27", "2004-01-12 15:04:27",
                            "2004-01-12 15:04:28", "2004-01-13 15:04:27", "",
                            "2004-01-12 00:00:00", "2004-01-12 15:04:28"};
    QStringList values;
    for (int i = 0; i < dates.size(); ++i)
        values << QStringLiteral("(1, '%1', %2, 'Отравление', 'Пациент')")
                      .arg(i % 3 ? QStringLiteral("в/ч 40100") : QStringLiteral("ЦРБ"),
                           dates[i].isEmpty() ? QStringLiteral("NULL")
                                              : QStringLiteral("'%1'").arg(dates[i]));
    f.db().exec("INSERT INTO T (Код_болезни, часть, дата_отравления, диагноз, ФИО_больного) VALUES " +
                values.join(u','));
    Dataset *q = f.dm()->ADOQuery1;
    const auto reopen = [q](const QString &statement) {
        q->close();
        q->clearSql();
        q->addSql(statement);
        q->open();
    };
    reopen("SELECT дата_отравления, Код_записи, Код_записи * 0.25 AS доля, Код_записи / 2 AS пара, часть "
           "FROM T ORDER BY Код_записи");
    const QStringList fields{"дата_отравления", "Код_записи", "доля", "пара", "часть", "нет_такого"};
    DatasetCursor cursor(q);
    const auto compareRows = [&] {
        int rows = 0;
        for (cursor.first(); !cursor.eof(); cursor.next(), ++rows)
            for (const QString &field : fields) {
                const int i = q->fieldIndex(field);
                const std::optional<QString> text = cursor.displayText(field);
                QCOMPARE(text.has_value(), i >= 0);
                if (i >= 0)
                    QCOMPARE(*text, q->displayTextAt(i));
            }
        QCOMPARE(rows, int(dates.size()));
    };
    compareRows();
    // The same walk goes on over the fields in another order.
    reopen("SELECT часть, Код_записи / 2 AS пара, Код_записи * 0.25 AS доля, дата_отравления, Код_записи "
           "FROM T ORDER BY Код_записи DESC");
    compareRows();
    cursor.walkDone();
    compareRows();
}

QTEST_MAIN(TestReport)
#include "test_report.moc"
