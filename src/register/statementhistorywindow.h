#pragma once

#include "reportpreview.h" // report::FileNameQuestion

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class StatementHistory;
class TForm3;
struct StatementRecord;

// «Журнал запросов»: the statements the windows ran during this run, newest
// first, narrowed by a filter; one of them can go back into the free query
// window, and the list can be saved to a text file the user names.
class StatementHistoryWindow : public QWidget
{
    Q_OBJECT
  public:
    explicit StatementHistoryWindow(StatementHistory *history, QWidget *parent = nullptr);

    // The window «В расширенный запрос» puts a statement into.
    void setFreeQueryWindow(TForm3 *form3) { m_form3 = form3; }
    // Tests answer the save dialog themselves.
    void setFileNameQuestion(report::FileNameQuestion ask) { m_askFileName = std::move(ask); }

    // One entry as the list shows it and the saved file holds it: a heading
    // line (time, window, rows or error), the statement, an empty line.
    static QString entryText(const StatementRecord &record);

    QLabel *FilterLabel;
    QLineEdit *FilterEdit;
    QLabel *ListLabel;
    QTreeWidget *List;
    QLabel *StatementLabel;
    QPlainTextEdit *StatementView;
    QPushButton *RecallButton;
    QPushButton *SaveButton;

  public slots:
    void refresh();
    void RecallButtonClick();
    void SaveButtonClick();

  protected:
    void showEvent(QShowEvent *event) override;
    // Ctrl+C in the list: the current cell, as the view copies it, but
    // with nothing in it that a spreadsheet would run.
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    // Whether the filter's text occurs in the statement or the window's
    // caption, letters of any case.
    bool passes(const StatementRecord &record) const;
    const StatementRecord *entryOf(const QTreeWidgetItem *item) const;
    const StatementRecord *selected() const;
    void showSelected();

    StatementHistory *m_history;
    bool m_refreshDue = false; // the list missed entries or a filter while hidden
    QPointer<TForm3> m_form3;
    report::FileNameQuestion m_askFileName = report::askFileNameInDialog;
};
