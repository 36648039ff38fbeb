#pragma once

#include <QCoreApplication>
#include <QTextBrowser>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

// The guide's pages as the browser shows them: a screenshot wider than the
// page is scaled down smoothly here, where the browser itself would drop
// pixels.
class GuideBrowser : public QTextBrowser
{
    Q_OBJECT
  public:
    explicit GuideBrowser(QWidget *parent = nullptr);
    QVariant loadResource(int type, const QUrl &name) override;

    // The widest a picture is shown, in pixels.
    static constexpr int PictureWidth = 760;
};

// The user guide: the Russian pages of docs/guide with their pictures, read
// from the program's own files. Nothing goes to the network or to a browser.
class HelpWindow : public QWidget
{
    Q_OBJECT
  public:
    // Shows guideFile().
    HelpWindow();
    // `guide` is the first page to show.
    explicit HelpWindow(const QString &guide, QWidget *parent = nullptr);

    // The guide's first page. Installed, it lies in <prefix>/share/toxbase/guide
    // beside <prefix>/bin with the program; run from a build, the source
    // tree's is used. Empty when there is neither.
    static QString guideFile(const QString &programDir = QCoreApplication::applicationDirPath());
    // The section of the guide that tells about the window of that object
    // name; empty for the main window and any window the guide has no
    // section of its own for (the guide then opens at its beginning).
    static QString sectionFor(const QString &windowName);

    // Shows the guide at the section about `from` (a window of the program),
    // or where it stands when `from` is this window.
    void showFor(const QWidget *from);

    GuideBrowser *Browser;
    QPushButton *BackButton, *ForwardButton, *HomeButton;
    QLineEdit *FindEdit;
    QPushButton *FindButton;
    QLabel *FindLabel;

  private:
    void load();
    void findNext();

    QString m_guide;
    bool m_loaded = false;
};
