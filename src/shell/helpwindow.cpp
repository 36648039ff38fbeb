/*
 * Shows the guide in a browser widget and opens it at the part that belongs to the window the help
 * was asked from. Constructing HelpWindow reads no page: showFor() calls load(), which does its
 * work once, then shows the window, and only then scrolls. The section comes from a table keyed by
 * the window's object name. GuideBrowser stands between the pages and their pictures and fits wide
 * ones to the page. An empty source() in the browser is the sign that no guide was found.
 */
#include "helpwindow.h"

#include "windowaccess.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>

GuideBrowser::GuideBrowser(QWidget *parent) : QTextBrowser(parent)
{
    // Links lead only to the guide's own pages; a web address is not followed.
    setOpenExternalLinks(false);
}

QVariant GuideBrowser::loadResource(int type, const QUrl &name)
{
    // The base class finds and reads the resource; only pictures are worked on afterwards, while
    // pages and styles go through untouched.
    QVariant data = QTextBrowser::loadResource(type, name);
    if (type != QTextDocument::ImageResource || data.isNull())
        return data;
    // The picture can come as a ready image or as the bytes of its file, so both forms are taken.
    QImage image =
        data.userType() == QMetaType::QImage ? data.value<QImage>() : QImage::fromData(data.toByteArray());
    // Data that cannot be decoded goes back as it came; a picture of up to 760 pixels keeps its
    // size.
    if (image.isNull() || image.width() <= PictureWidth)
        return image.isNull() ? data : QVariant(image);
    // Sharp on a screen of more pixels per point as well.
    const qreal dpr = qMax<qreal>(1, devicePixelRatioF());
    // The width in device pixels: 760 at a ratio of 1, 1520 at a ratio of 2.
    const int target = qRound(PictureWidth * dpr);
    // Pictures are only ever made smaller here. One between 760 and the target keeps all its
    // pixels, as enlarging would add no detail.
    if (image.width() > target)
        image = image.scaledToWidth(target, Qt::SmoothTransformation);
    // The ratio is taken from the real width, so that the picture is laid out 760 wide in each
    // case. At a screen ratio of 2, a picture of 2000 is scaled to 1520 and gets 2; one of 1000 is
    // left as it is and gets about 1.32.
    image.setDevicePixelRatio(qreal(image.width()) / PictureWidth);
    return image;
}

// The default argument of guideFile() asks for the program's folder, so the application object
// must exist by now.
HelpWindow::HelpWindow() : HelpWindow(guideFile()) {}

// The guide's name is only kept here, and load() reads it at the first showing. Qt::Window makes
// this a window of its own even when it has a parent.
HelpWindow::HelpWindow(const QString &guide, QWidget *parent) : QWidget(parent, Qt::Window), m_guide(guide)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Руководство пользователя"));

    BackButton = new QPushButton(QStringLiteral("Назад"), this);
    BackButton->setObjectName(QStringLiteral("BackButton"));
    BackButton->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    // Back and Forward start disabled, as there is no history yet; the browser's two signals
    // connected below switch them from then on.
    BackButton->setEnabled(false);
    ForwardButton = new QPushButton(QStringLiteral("Вперёд"), this);
    ForwardButton->setObjectName(QStringLiteral("ForwardButton"));
    ForwardButton->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    ForwardButton->setEnabled(false);
    HomeButton = new QPushButton(QStringLiteral("Содержание"), this);
    HomeButton->setObjectName(QStringLiteral("HomeButton"));
    FindLabel = new QLabel(QStringLiteral("&Найти:"), this);
    FindLabel->setObjectName(QStringLiteral("FindLabel"));
    FindEdit = new QLineEdit(this);
    FindEdit->setObjectName(QStringLiteral("FindEdit"));
    FindEdit->setClearButtonEnabled(true);
    // The buddy gives the label's Alt key a field to put the focus in.
    FindLabel->setBuddy(FindEdit);
    FindButton = new QPushButton(QStringLiteral("Найти далее"), this);
    FindButton->setObjectName(QStringLiteral("FindButton"));

    Browser = new GuideBrowser(this);
    Browser->setObjectName(QStringLiteral("GuideBrowser"));

    for (QPushButton *b : {BackButton, ForwardButton, HomeButton, FindButton})
        b->setAccessibleName(b->text());
    FindEdit->setAccessibleName(QStringLiteral("Найти в руководстве"));
    Browser->setAccessibleName(windowTitle());

    connect(BackButton, &QPushButton::clicked, Browser, &QTextBrowser::backward);
    connect(ForwardButton, &QPushButton::clicked, Browser, &QTextBrowser::forward);
    connect(HomeButton, &QPushButton::clicked, Browser, &QTextBrowser::home);
    connect(Browser, &QTextBrowser::backwardAvailable, BackButton, &QWidget::setEnabled);
    connect(Browser, &QTextBrowser::forwardAvailable, ForwardButton, &QWidget::setEnabled);
    connect(FindEdit, &QLineEdit::returnPressed, this, &HelpWindow::findNext);
    connect(FindButton, &QPushButton::clicked, this, &HelpWindow::findNext);
    // Esc closes the window wherever the focus is in it. No delete-on-close is set here, so
    // closing hides it, and the page and place are still there the next time.
    auto *close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);

    auto *bar = new QHBoxLayout;
    bar->addWidget(BackButton);
    bar->addWidget(ForwardButton);
    bar->addWidget(HomeButton);
    bar->addSpacing(16);
    bar->addWidget(FindLabel);
    bar->addWidget(FindEdit, 1);
    bar->addWidget(FindButton);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(bar);
    lay->addWidget(Browser, 1);

    // The text comes first in the tab order, then the bar from left to right.
    setTabOrder(Browser, BackButton);
    setTabOrder(BackButton, ForwardButton);
    setTabOrder(ForwardButton, HomeButton);
    setTabOrder(HomeButton, FindEdit);
    setTabOrder(FindEdit, FindButton);
    resize(GuideBrowser::PictureWidth + 120, 680);
}

QString HelpWindow::guideFile(const QString &programDir)
{
    // From /usr/bin this gives /usr/bin/../share/toxbase/guide/index.html, which cleanPath()
    // returns as /usr/share/toxbase/guide/index.html.
    const QString installed =
        QDir(programDir).absoluteFilePath(QStringLiteral("../share/toxbase/guide/index.html"));
    if (QFileInfo(installed).isFile())
        return QDir::cleanPath(installed);
#ifdef TOXBASE_SOURCE_GUIDE
    // Tried after the installed guide, and only in a build that defines the path.
    const QString source = QStringLiteral(TOXBASE_SOURCE_GUIDE);
    if (QFileInfo(source).isFile())
        return source;
#endif
    return {};
}

QString HelpWindow::sectionFor(const QString &windowName)
{
    // Built at the first call and kept. The keys are object names, so a window renamed elsewhere
    // must be renamed here too. Several windows may share a section, and a name not in the table
    // gives an empty string.
    static const QHash<QString, QString> sections = {
        {QStringLiteral("Form3"), QStringLiteral("free-query")},
        {QStringLiteral("Form4"), QStringLiteral("search")},
        {QStringLiteral("Form5"), QStringLiteral("search")},
        {QStringLiteral("Form6"), QStringLiteral("search")},
        {QStringLiteral("Form7"), QStringLiteral("search")},
        {QStringLiteral("Form8"), QStringLiteral("info")},
        {QStringLiteral("Form9"), QStringLiteral("acts")},
        {QStringLiteral("Form10"), QStringLiteral("air")},
        {QStringLiteral("Form11"), QStringLiteral("air")},
        {QStringLiteral("Form13"), QStringLiteral("period-report")},
        {QStringLiteral("Form14"), QStringLiteral("period-report")},
        {QStringLiteral("Form15"), QStringLiteral("warehouse")},
        {QStringLiteral("Form16"), QStringLiteral("stock-report")},
        {QStringLiteral("Form17"), QStringLiteral("new-item")},
        {QStringLiteral("Form19"), QStringLiteral("movement")},
        {QStringLiteral("Form20"), QStringLiteral("movement")},
        {QStringLiteral("Form22"), QStringLiteral("info")},
        {QStringLiteral("Form23"), QStringLiteral("info")},
        {QStringLiteral("Form24"), QStringLiteral("warehouse")},
        {QStringLiteral("Form25"), QStringLiteral("charts")},
        {QStringLiteral("Form26"), QStringLiteral("charts")},
        {QStringLiteral("Form27"), QStringLiteral("visits-chart")},
        {QStringLiteral("Form28"), QStringLiteral("visits-chart")},
        {QStringLiteral("Form29"), QStringLiteral("acts")},
        {QStringLiteral("Form31"), QStringLiteral("acts-report")},
        {QStringLiteral("ReportPreview"), QStringLiteral("preview")},
        {QStringLiteral("StatementHistoryWindow"), QStringLiteral("history")},
        {QStringLiteral("StockCardWindow"), QStringLiteral("stock-card")},
        {QStringLiteral("StockCheckWindow"), QStringLiteral("stock-check")},
        {QStringLiteral("EpidemicCurveWindow"), QStringLiteral("epidemic-curve")},
        {QStringLiteral("CaseImportWindow"), QStringLiteral("case-import")},
        {QStringLiteral("DataCheckWindow"), QStringLiteral("data-check")},
        {QStringLiteral("JournalWindow"), QStringLiteral("journal")},
    };
    return sections.value(windowName);
}

void HelpWindow::load()
{
    if (m_loaded)
        return;
    // Set before the work, so a guide that was not found is not looked for again by this window.
    m_loaded = true;
    if (m_guide.isEmpty() || !QFileInfo(m_guide).isFile()) {
        // Without a name from guideFile(), the message tells the place where an installed guide
        // would lie.
        const QString where = m_guide.isEmpty()
                                  ? QDir(QCoreApplication::applicationDirPath())
                                        .absoluteFilePath(QStringLiteral("../share/toxbase/guide/index.html"))
                                  : m_guide;
        // setHtml() leaves the browser's source empty, and showFor() relies on that. The path is
        // escaped, as a folder name may hold characters such as & that mean something in HTML.
        Browser->setHtml(QStringLiteral("<h2>Руководство пользователя не найдено</h2>"
                                        "<p>Нет файла «%1». Руководство устанавливается вместе с "
                                        "программой: попросите администратора переустановить пакет "
                                        "toxbase.</p>")
                             .arg(QDir::cleanPath(where).toHtmlEscaped()));
        return;
    }
    Browser->setSource(QUrl::fromLocalFile(m_guide));
    // The pages' own title, e.g. on the taskbar.
    if (!Browser->documentTitle().isEmpty())
        setWindowTitle(Browser->documentTitle());
}

void HelpWindow::showFor(const QWidget *from)
{
    // Compares the top-level window, so a button or the browser inside the guide counts as the
    // guide itself.
    const bool fromHere = from && from->window() == this;
    load();
    // Shown first: a hidden browser leaves scrolling to a section until it shows.
    showModelessWindow(this);
    // Help asked for inside the guide leaves the reader's place alone; the not-found page has no
    // sections to go to.
    if (fromHere || Browser->source().isEmpty())
        return;
    const QString section = from ? sectionFor(from->window()->objectName()) : QString();
    QUrl at = Browser->source();
    at.setFragment(section.isEmpty() ? QString() : section);
    // An address already shown is not set again. The scrolling below is still done, as the reader
    // may have moved away from the section since.
    if (at != Browser->source())
        Browser->setSource(at);
    if (section.isEmpty())
        Browser->verticalScrollBar()->setValue(0);
    else
        Browser->scrollToAnchor(section);
}

void HelpWindow::findNext()
{
    const QString text = FindEdit->text();
    if (text.isEmpty())
        return;
    // From the cursor on, then once more from the beginning.
    if (Browser->find(text))
        return;
    // A failed search does not move the cursor, so it is put at the start by hand for the second
    // pass. A text found nowhere on the page leaves it there.
    QTextCursor start = Browser->textCursor();
    start.movePosition(QTextCursor::Start);
    Browser->setTextCursor(start);
    Browser->find(text);
}
