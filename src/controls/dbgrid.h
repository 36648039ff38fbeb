#pragma once

#include "gridexport.h"

#include "datasource.h"

#include <QTableView>
#include <functional>
#include <optional>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QTimer;
class DataLink;
class DataSource;
class DatasetModel;
class GridCellDelegate;

// The rows of a data source's dataset in a table whose current row is the
// dataset's: clicks and arrow keys move the dataset, typing edits the row in
// place, Insert inserts, Down on the last row appends, Esc takes back the
// cell and then the row, Ctrl+Delete deletes after asking. A click on a
// column's title sorts the dataset's rows by it (again: the other way);
// Ctrl+F opens a filter line keeping the rows whose shown text holds what is
// typed, Esc ends it. Its context menu copies cells for a spreadsheet and
// saves the rows as a CSV file.
class DBGrid : public QTableView, public PendingTextSource
{
    Q_OBJECT
  public:
    explicit DBGrid(QWidget *parent = nullptr);
    ~DBGrid() override;

    void setDataSource(DataSource *source);
    DataSource *dataSource() const;
    DatasetModel *datasetModel() const { return m_model; }

    // Catches up with the dataset now (current cell, marker, column widths)
    // rather than at the next event loop turn.
    void updateNow();

    // Hands the text typed in the open cell to its field; throws DatasetError
    // when it is no value of the field.
    void commitPendingText() override;

    // Asks where to save; an empty path means the user thought better of it.
    // Tests answer in place of the file dialog.
    using SavePathQuestion = GridExport::SavePathQuestion;
    void setSavePathQuestion(SavePathQuestion ask);

    // «Копировать»: the selected cells, or the current row, to the clipboard.
    void copyToClipboard();
    // Ctrl+C: the current cell's text; one a spreadsheet would run, as
    // «Копировать» writes it.
    void copyCurrentCell();
    // «Сохранить как CSV…»: every row, as the grid shows it, to a file.
    void saveAsCsv();
    QAction *copyAction() const { return m_copyAction; }
    // Ctrl+F: the filter line, opened (with what it holds selected).
    void openFilter();
    // Esc in the filter line: all rows again, the line closed.
    void endFilter();
    QLineEdit *filterLine() const { return m_filterLine; }
    // «N из M» while the rows are filtered.
    QLabel *filterCount() const { return m_filterCount; }
    // Rows up to this many are filtered as each key is typed; more, once
    // typing pauses.
    static constexpr int FilterAtOnceRows = 100000;
    QAction *saveCsvAction() const { return m_saveCsvAction; }

    // «История записи»: shows the changes of the current row of a table's
    // dataset. The program sets what shows them (the journal's window); while
    // nothing is set the menu has no such item.
    using RowHistory = std::function<void(QWidget *grid, const QString &table, const QVariant &key)>;
    static void setRowHistory(RowHistory show);
    QAction *rowHistoryAction() const { return m_rowHistoryAction; }
    void showRowHistory();

    static constexpr int MaxColumnWidth = 320;
    static constexpr int MeasuredRows = 100;

  protected:
    using QTableView::edit;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void keyboardSearch(const QString &) override {}
    void contextMenuEvent(QContextMenuEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

  private:
    friend class GridCellDelegate;
    // From the cell editor.
    void cellTyped();
    // The kind of the column's field; none without an open dataset.
    std::optional<FieldKind> columnKind(int column) const;
    bool editorKey(QKeyEvent *e);

    bool commitCell();
    void undoCell();
    void deleteCurrentRow();
    void focusMoved(QWidget *old, QWidget *now);
    void closeStaleEditor();
    void catchUp();
    void sizeColumns();
    void refocusEditor();
    void sortByColumn(int column);
    void applyFilterText();
    void placeFilterBar();
    void showSortAndFilter();

    DataLink *m_link;
    DatasetModel *m_model;
    GridCellDelegate *m_delegate;
    bool m_userMove = false; // the view's current cell is moving by the user's hand
    bool m_moving = false;   // the dataset is moving to follow it
    QMetaObject::Connection m_focusLink;
    bool m_sizeDue = true;
    QAction *m_copyAction;
    QAction *m_saveCsvAction;
    QAction *m_rowHistoryAction;
    static RowHistory &rowHistory();
    SavePathQuestion m_askSavePath;
    QFrame *m_filterBar;
    QLineEdit *m_filterLine;
    QLabel *m_filterCount;
    QTimer *m_filterTimer;
};
