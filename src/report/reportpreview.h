#pragma once

#include "reportpage.h"

#include <QMainWindow>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QPrinter;
class QScrollArea;

namespace report
{

class PageView;

// What the preview asks for a file name with: the window asking, the question's
// caption, the folder to start in, the file filter, and whether the file is to
// be written (Save, PDF export) or read (Open). An empty answer cancels the
// command.
using FileNameQuestion = std::function<QString(QWidget *parent, const QString &caption, const QString &folder,
                                               const QString &filter, bool forWriting)>;

// The file dialogs of the Qt widgets, never the platform's own.
QString askFileNameInDialog(QWidget *parent, const QString &caption, const QString &folder,
                            const QString &filter, bool forWriting);

// The preview of generated pages: one page at a time, zoom, paging, printer
// setup, print, save and load of the pages, PDF export, close. Modeless and
// maximised; exec() returns when the window closes.
class ReportPreview : public QMainWindow
{
    Q_OBJECT
  public:
    enum class Zoom { FitPage, Actual, FitWidth };

    explicit ReportPreview(ReportPages pages, QWidget *parent = nullptr);
    ~ReportPreview() override;

    // Shows the window maximised and runs a local event loop until it closes.
    void exec();

    void setPages(ReportPages pages);
    const ReportPages &pages() const { return m_pages; }
    int currentPage() const { return m_current; } // 0-based; -1 with no pages
    QString statusText() const;
    Zoom zoom() const { return m_zoom; }
    // Device pixels per millimetre the page is shown at.
    double pixelsPerMm() const;

    void showPage(int index);
    void setZoom(Zoom zoom);

    // The window's commands, also reached through its actions.
    void firstPage() { showPage(0); }
    void previousPage() { showPage(m_current - 1); }
    void nextPage() { showPage(m_current + 1); }
    void lastPage() { showPage(m_pages.count() - 1); }
    void printerSetup();
    // Prints the shown pages to the printer set up (the default printer until
    // one is chosen); throws TbError with NoPrinterMessage when there is none.
    bool printPages();
    void savePages(const QString &path) const { m_pages.save(path); }
    void loadPages(const QString &path) { setPages(ReportPages::load(path)); }
    void exportPdf(const QString &path) const;
    QPrinter *printer() const { return m_printer.get(); }

    QAction *action(const QString &objectName) const;

    // Replaces the file dialogs of Save, Open and PDF export; an empty
    // function brings them back.
    void setFileNameQuestion(FileNameQuestion ask);

    // The folder the file dialogs of every preview start in: the folder of
    // the last file named in this run, else the user's documents folder (the
    // home folder while there is none), never the working folder.
    static QString fileFolder();
    // Sets the folder remembered for the run; empty forgets it.
    static void setLastFileFolder(const QString &folder);

  signals:
    void opened();
    void closed();

  protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    QAction *addCommand(const QString &name, const QString &text, const QList<QKeySequence> &keys,
                        const std::function<void()> &run);
    void askSave();
    void askLoad();
    void askExport();
    void updateView();
    QString askFileName(const QString &caption, const QString &filter, bool forWriting);

    ReportPages m_pages;
    int m_current = -1;
    Zoom m_zoom = Zoom::Actual;
    std::unique_ptr<QPrinter> m_printer;
    bool m_printerChosen = false;
    FileNameQuestion m_askFileName = askFileNameInDialog;
    QScrollArea *m_scroll;
    PageView *m_view;
    QLabel *m_status;
};

} // namespace report
