/*
 * Shows a dataset as a table, keeps the current cell on the dataset's current row, and turns the
 * user's moves, typing, sorting and filtering into calls on the dataset. Signals from the dataset
 * only request an update through the link; catchUp then brings the marker, the current cell, the
 * widths and the filter count into line. Going the other way, key and mouse handlers set
 * m_userMove, which lets currentChanged move the dataset. Actions that leave an open cell call
 * commitCell first and give up, with the focus back in the cell, when its text is refused.
 * Guard::run reports such a refusal as false.
 */
#include "dbgrid.h"

#include "confirmdelete.h"
#include "datalink.h"
#include "datasetmodel.h"
#include "fieldtext.h"
#include "fieldvalidator.h"
#include "gridcelldelegate.h"
#include "gridexport.h"
#include "guard.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressDialog>
#include <QScopedValueRollback>
#include <QTimer>

DBGrid::DBGrid(QWidget *parent)
    : QTableView(parent), m_link(new DataLink(this)), m_model(new DatasetModel(this)),
      m_delegate(new GridCellDelegate(this)), m_copyAction(new QAction(QStringLiteral("Копировать"), this)),
      m_saveCsvAction(new QAction(QStringLiteral("Сохранить как CSV…"), this)),
      m_rowHistoryAction(new QAction(QStringLiteral("История записи"), this)),
      m_askSavePath(GridExport::askCsvPath), m_filterBar(new QFrame(this)), m_filterLine(new QLineEdit),
      m_filterCount(new QLabel), m_filterTimer(new QTimer(this))
{
    setAccessibleName(QStringLiteral("Таблица данных"));
    setModel(m_model);
    setItemDelegate(m_delegate);
    // A block of cells (Shift, Ctrl) can be selected to be copied.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::DoubleClicked);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // The dataset sorts (setSortingEnabled would have the model do it).
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSortIndicatorShown(true);
    // Section -1 shows no mark until the dataset reports a sort field.
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    horizontalHeader()->setHighlightSections(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &DBGrid::sortByColumn);

    // The filter line lies over the foot of the rows, as a find bar does.
    m_filterBar->setObjectName(QStringLiteral("FilterBar"));
    m_filterBar->setFrameShape(QFrame::StyledPanel);
    m_filterBar->setAutoFillBackground(true);
    auto *bar = new QHBoxLayout(m_filterBar);
    bar->setContentsMargins(4, 2, 4, 2);
    auto *title = new QLabel(QStringLiteral("Фильтр:"));
    title->setBuddy(m_filterLine);
    m_filterLine->setObjectName(QStringLiteral("FilterLine"));
    m_filterLine->setAccessibleName(QStringLiteral("Фильтр"));
    m_filterLine->setPlaceholderText(QStringLiteral("текст любого столбца"));
    m_filterLine->setClearButtonEnabled(true);
    // The grid sees the line's keys before the line does, so eventFilter can take Escape, Enter
    // and the keys that move through rows.
    m_filterLine->installEventFilter(this);
    m_filterCount->setObjectName(QStringLiteral("FilterCount"));
    bar->addWidget(title);
    bar->addWidget(m_filterLine, 1);
    bar->addWidget(m_filterCount);
    m_filterBar->hide();
    m_filterTimer->setSingleShot(true);
    m_filterTimer->setInterval(250);
    connect(m_filterTimer, &QTimer::timeout, this, &DBGrid::applyFilterText);
    // Over FilterAtOnceRows rows, each change of the text restarts the 250 ms timer, so the filter
    // runs once, when typing pauses. A smaller dataset is filtered at every change. The count
    // taken is the unfiltered one, as the filter has to look through all the rows, not just those
    // it left.
    connect(m_filterLine, &QLineEdit::textChanged, this, [this] {
        Dataset *ds = m_link->activeDataset();
        if (ds && ds->unfilteredCount() > FilterAtOnceRows)
            m_filterTimer->start();
        else
            applyFilterText();
    });
    QHeaderView *marks = verticalHeader();
    marks->setSectionsClickable(false);
    marks->setHighlightSections(false);
    // Fixed row heights keep a million rows cheap to lay out.
    marks->setSectionResizeMode(QHeaderView::Fixed);
    marks->setDefaultSectionSize(fontMetrics().height() + 6);
    marks->setFixedWidth(qMax(20, marks->fontMetrics().horizontalAdvance(QStringLiteral("▶")) + 12));

    // Shared by the signals that change the rows: nothing is redrawn or selected inside them, they
    // only ask for the update that ends in catchUp.
    auto due = [this] { m_link->requestUpdate(); };
    connect(m_link, &DataLink::datasetSwitched, this, due);
    connect(m_link, &DataLink::rowsReset, this, due);
    connect(m_link, &DataLink::rowInserted, this, due);
    connect(m_link, &DataLink::rowsAppended, this, due);
    connect(m_link, &DataLink::rowRemoved, this, due);
    // The open cell is closed at once rather than in catchUp, since until then it would stand over
    // a row that is no longer the current one.
    connect(m_link, &DataLink::currentChanged, this, [this] {
        closeStaleEditor();
        m_link->requestUpdate();
    });
    connect(m_link, &DataLink::stateChanged, this, [this] {
        closeStaleEditor();
        m_link->requestUpdate();
    });
    connect(m_link, &DataLink::updateDue, this, &DBGrid::catchUp);
    // After a reset the columns may be different ones. The flag keeps the measuring for catchUp,
    // so several resets before it cost one measuring.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        m_sizeDue = true;
        m_link->requestUpdate();
    });
    // The signal is the application's and tells of every focus change; focusMoved picks out those
    // that leave this grid. The connection is kept for the destructor to cut.
    m_focusLink = connect(qApp, &QApplication::focusChanged, this, &DBGrid::focusMoved);
    // Names the grid as the holder of text typed but not yet stored, which commitPendingText hands
    // over. The destructor takes this back, as the link must not turn to a grid half destroyed.
    m_link->setPendingTextSource(this);

    m_copyAction->setObjectName(QStringLiteral("GridCopy"));
    m_saveCsvAction->setObjectName(QStringLiteral("GridSaveCsv"));
    connect(m_copyAction, &QAction::triggered, this, &DBGrid::copyToClipboard);
    connect(m_saveCsvAction, &QAction::triggered, this, &DBGrid::saveAsCsv);
    m_rowHistoryAction->setObjectName(QStringLiteral("GridRowHistory"));
    connect(m_rowHistoryAction, &QAction::triggered, this, &DBGrid::showRowHistory);
}

DBGrid::~DBGrid()
{
    // The focus leaves a widget being destroyed from ~QWidget, when this
    // part of it is gone already.
    disconnect(m_focusLink);
    m_link->setPendingTextSource(nullptr);
}

void DBGrid::setDataSource(DataSource *source)
{
    // The model follows the source through a link of its own, so both have to be given the same
    // source.
    m_model->setDataSource(source);
    m_link->setDataSource(source);
}

DataSource *DBGrid::dataSource() const
{
    return m_link->dataSource();
}

void DBGrid::updateNow()
{
    m_link->flushUpdate();
}

void DBGrid::setSavePathQuestion(SavePathQuestion ask)
{
    // An empty function brings back the standard question, so saveAsCsv can call m_askSavePath
    // without testing it.
    m_askSavePath = ask ? std::move(ask) : SavePathQuestion(GridExport::askCsvPath);
}

// ---- taking the rows elsewhere

void DBGrid::contextMenuEvent(QContextMenuEvent *e)
{
    updateNow();
    Dataset *ds = m_link->activeDataset();
    m_copyAction->setEnabled(ds && !ds->isEmpty());
    m_saveCsvAction->setEnabled(ds != nullptr);
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("GridMenu"));
    menu.addAction(m_copyAction);
    menu.addAction(m_saveCsvAction);
    // The item appears only when a handler has been set; whether it can be chosen depends on the
    // current row.
    if (rowHistory()) {
        // A row not posted yet has no history, nor has a query's row.
        m_rowHistoryAction->setEnabled(ds && !ds->tableName().isEmpty() && !ds->keyField().isEmpty() &&
                                       ds->currentIndex() >= 0 && ds->state() != DatasetState::Insert);
        menu.addSeparator();
        menu.addAction(m_rowHistoryAction);
    }
    menu.exec(e->globalPos());
    e->accept();
}

DBGrid::RowHistory &DBGrid::rowHistory()
{
    // One handler serves all grids of the program. It is created empty at the first call and stays
    // so until setRowHistory fills it.
    static RowHistory show;
    return show;
}

void DBGrid::setRowHistory(RowHistory show)
{
    rowHistory() = std::move(show);
}

void DBGrid::showRowHistory()
{
    Dataset *ds = m_link->activeDataset();
    // The same conditions as in the menu, tested again because the dataset may have changed while
    // the menu was open.
    if (!rowHistory() || !ds || ds->tableName().isEmpty() || ds->keyField().isEmpty() ||
        ds->currentIndex() < 0 || ds->state() == DatasetState::Insert)
        return;
    const QVariant key = ds->value(ds->keyField());
    if (!key.isNull())
        rowHistory()(this, ds->tableName(), key);
}

void DBGrid::copyToClipboard()
{
    updateNow();
    const QString text = GridExport::copyText(*this);
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void DBGrid::copyCurrentCell()
{
    Dataset *ds = m_link->activeDataset();
    const QModelIndex cell = currentIndex();
    // The view's cell can lag behind the dataset until the next update, so its row and column are
    // checked against the dataset itself before they are used to read it.
    if (!ds || !cell.isValid() || cell.row() >= ds->rowsAvailable() || cell.column() >= ds->fieldCount())
        return;
    const QString shown = ds->rowDisplayText(cell.row(), cell.column());
    const GridExport::Cell kind = GridExport::cellOf(*ds, cell.column());
    // A cell's text as it stands, as Qt copies it, unless a spreadsheet
    // would run some of it: then as «Копировать» writes it.
    QString text;
    if (kind == GridExport::Cell::Text && GridExport::mayRunAsFormula(shown))
        GridExport::appendTsvField(text, shown, kind);
    else
        text = shown;
    QApplication::clipboard()->setText(text);
}

void DBGrid::saveAsCsv()
{
    if (!m_link->activeDataset())
        return;
    // A copy: the question may replace itself while it runs.
    const SavePathQuestion ask = m_askSavePath;
    const QString path = ask(this, QStringLiteral("Сохранить как CSV"), GridExport::saveFolder(),
                             QStringLiteral("Файлы CSV (*.csv);;Все файлы (*)"));
    // The question ran an event loop: look the dataset up again.
    Dataset *ds = m_link->activeDataset();
    if (path.isEmpty() || !ds)
        return;
    GridExport::rememberSaveFolder(path);
    QProgressDialog progress(QStringLiteral("Сохранение строк в файл «%1»…").arg(QFileInfo(path).fileName()),
                             QStringLiteral("Отмена"), 0, ds->recordCount(), this);
    progress.setObjectName(QStringLiteral("SaveCsvProgress"));
    progress.setWindowTitle(QStringLiteral("Сохранить как CSV"));
    progress.setWindowModality(Qt::WindowModal);
    // A save expected to take less than half a second shows no dialog.
    progress.setMinimumDuration(500);
    Guard::run([&] {
        // The callback runs during the writing: setValue on a modal dialog lets events through,
        // which is how a click on the cancel button is noticed, and false then asks the writer to
        // stop.
        GridExport::writeCsv(*this, path, [&progress](int rows) {
            progress.setValue(rows);
            return !progress.wasCanceled();
        });
    });
}

// ---- sorting and filtering

void DBGrid::sortByColumn(int column)
{
    Dataset *ds = m_link->activeDataset();
    if (ds && column >= 0 && column < ds->fieldCount()) {
        // Sorting moves rows about, so the open cell's text has to be stored first; if it is
        // refused, the order stays as it is.
        if (!commitCell()) {
            refocusEditor();
        } else {
            // A column sorted ascending turns descending, anything else becomes ascending.
            // Clicking column 2 three times gives ascending, descending, ascending; a click on
            // column 5 after that starts with ascending.
            const Qt::SortOrder order = ds->sortField() == column && ds->sortOrder() == Qt::AscendingOrder
                                            ? Qt::DescendingOrder
                                            : Qt::AscendingOrder;
            Guard::run([ds, column, order] { ds->sortByField(column, order); });
        }
    }
    // The header flips its mark by itself; the dataset's order is the one shown.
    showSortAndFilter();
}

void DBGrid::openFilter()
{
    if (!m_link->activeDataset())
        return;
    if (!commitCell()) {
        refocusEditor();
        return;
    }
    placeFilterBar();
    m_filterBar->show();
    m_filterBar->raise();
    m_filterLine->setFocus(Qt::ShortcutFocusReason);
    m_filterLine->selectAll();
    showSortAndFilter();
}

void DBGrid::endFilter()
{
    // A timer still running would put the old text back as a filter after it was ended.
    m_filterTimer->stop();
    Dataset *ds = m_link->activeDataset();
    // If the dataset refuses to drop the filter, the bar and its text stay, since the rows are
    // still filtered.
    if (ds && !ds->textFilter().isEmpty() && !Guard::run([ds] { ds->setTextFilter(QString()); }))
        return;
    {
        // Without the blocker, clearing the line would come back through textChanged and apply the
        // filter again.
        const QSignalBlocker quiet(m_filterLine);
        m_filterLine->clear();
    }
    m_filterBar->hide();
    setFocus(Qt::OtherFocusReason);
    showSortAndFilter();
}

void DBGrid::applyFilterText()
{
    // Enter or an arrow key can bring us here before the timeout, which would then apply the same
    // text a second time.
    m_filterTimer->stop();
    Dataset *ds = m_link->activeDataset();
    if (!ds)
        return;
    const QString text = m_filterLine->text();
    if (!Guard::run([ds, &text] { ds->setTextFilter(text); })) {
        // A refused post keeps the rows as they were.
        const QSignalBlocker quiet(m_filterLine);
        m_filterLine->setText(ds->textFilter());
    }
    // The rows and the count under the line are brought up to date now, so a key that follows
    // meets the filtered rows.
    updateNow();
}

void DBGrid::placeFilterBar()
{
    const QRect area = viewport()->geometry();
    const int h = m_filterBar->sizeHint().height();
    // QRect's bottom is its last pixel row, hence the + 1. A viewport from 20 with height 300 has
    // bottom 319; a bar 30 high then starts at 290 and ends exactly at 319.
    m_filterBar->setGeometry(area.left(), area.bottom() + 1 - h, area.width(), h);
}

bool DBGrid::event(QEvent *e)
{
    // Ctrl+F is the grid's own, whatever shortcut its window may have.
    if (e->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent *>(e)->matches(QKeySequence::Find)) {
        e->accept();
        return true;
    }
    return QTableView::event(e);
}

void DBGrid::resizeEvent(QResizeEvent *e)
{
    QTableView::resizeEvent(e);
    // The bar is in no layout, so it must be placed by hand whenever the grid's size changes.
    placeFilterBar();
}

bool DBGrid::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == m_filterLine && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        switch (k->key()) {
        case Qt::Key_Escape:
            endFilter();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            applyFilterText();
            setFocus(Qt::OtherFocusReason);
            return true;
        case Qt::Key_Down:
        case Qt::Key_Up:
        case Qt::Key_PageDown:
        case Qt::Key_PageUp:
            // On to the rows kept.
            if (m_filterTimer->isActive())
                applyFilterText();
            // The key is used up by the change of focus; the next press is the first to move
            // through the rows.
            setFocus(Qt::OtherFocusReason);
            return true;
        default:
            break;
        }
    }
    return QTableView::eventFilter(watched, e);
}

void DBGrid::showSortAndFilter()
{
    Dataset *ds = m_link->activeDataset();
    QHeaderView *head = horizontalHeader();
    const int field = ds ? ds->sortField() : -1;
    const Qt::SortOrder order = ds ? ds->sortOrder() : Qt::AscendingOrder;
    if (head->sortIndicatorSection() != field || head->sortIndicatorOrder() != order)
        head->setSortIndicator(field, order);
    const bool filtered = ds && ds->isTextFiltered();
    // A running timer means text typed but not applied yet. If a row change brought an update
    // within those 250 ms, the dataset would still be unfiltered, and without this test the user's
    // text would be wiped. An empty line leaves the bar open, so openFilter can call this right
    // after showing it.
    if (!filtered && !m_filterTimer->isActive() && !m_filterLine->text().isEmpty()) {
        // The dataset read its rows again (refresh, reopening): all are back.
        const QSignalBlocker quiet(m_filterLine);
        m_filterLine->clear();
        m_filterBar->hide();
    }
    // With 12 rows kept out of 3400 the label reads "12 из 3400".
    m_filterCount->setText(
        filtered ? QStringLiteral("%1 из %2").arg(ds->recordCount()).arg(ds->unfilteredCount()) : QString());
}

// ---- following the dataset

void DBGrid::catchUp()
{
    showSortAndFilter();
    Dataset *ds = m_link->activeDataset();
    const int row = ds ? ds->currentIndex() : -1;
    m_model->setMarker(row, ds ? ds->state() : DatasetState::Inactive);
    if (m_sizeDue) {
        m_sizeDue = false;
        sizeColumns();
    }
    const QModelIndex cur = currentIndex();
    // Without a current row, or with one the model does not have, no cell may stay current or
    // selected.
    if (row < 0 || row >= m_model->rowCount() || m_model->columnCount() == 0) {
        if (cur.isValid())
            selectionModel()->clear();
        return;
    }
    // On the right row already: the user's column and any selected block of cells are left alone.
    if (cur.row() == row)
        return;
    // Without a current cell the leftmost column in view is taken, which need not be column 0 if
    // the header is scrolled; logicalIndexAt gives -1 for none, hence the qMax. The bound below
    // covers a dataset with fewer columns: column 7 becomes 4 when there are five.
    const int col = cur.isValid() ? cur.column() : qMax(0, horizontalHeader()->logicalIndexAt(0));
    const QModelIndex idx = m_model->index(row, qBound(0, col, m_model->columnCount() - 1));
    // This calls currentChanged, but outside a key press or click m_userMove is false, so the move
    // is not sent back to the dataset.
    selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect);
    scrollTo(idx);
}

// The open cell belongs to the dataset's current row in edit mode; once the
// row moved on or the edit ended, its text was handed over or dropped.
void DBGrid::closeStaleEditor()
{
    if (!m_delegate->editor())
        return;
    Dataset *ds = m_link->activeDataset();
    if (!ds || !ds->isEditing() || m_delegate->editorIndex().row() != ds->currentIndex())
        m_delegate->closeOpenEditor();
}

void DBGrid::sizeColumns()
{
    const int columns = m_model->columnCount();
    // Only the first MeasuredRows rows are measured, which bounds the cost for a long dataset;
    // wider text further down is cut off on screen.
    const int rows = qMin(m_model->rowCount(), MeasuredRows);
    const QFontMetrics head = horizontalHeader()->fontMetrics();
    const QFontMetrics cells = fontMetrics();
    const int headPad = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this) + 8;
    // The text margin on both sides plus 8 pixels of air: a style margin of 2 gives 2 * (2 + 1) +
    // 8 = 14.
    const int cellPad = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 8;
    for (int c = 0; c < columns; ++c) {
        int w = head.horizontalAdvance(m_model->headerData(c, Qt::Horizontal).toString()) + headPad;
        // The widest text wins, and a column that has reached MaxColumnWidth needs no further
        // rows.
        for (int r = 0; r < rows && w < MaxColumnWidth; ++r)
            w = qMax(w, cells.horizontalAdvance(m_model->index(r, c).data().toString()) + cellPad);
        setColumnWidth(c, qMin(w, MaxColumnWidth));
    }
}

// ---- the user moving through the rows

void DBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // Passes on only moves that began with the user's key or mouse. m_moving stops a second moveTo
    // when the first one's signals change the current cell again.
    if (!m_userMove || m_moving || !current.isValid())
        return;
    Dataset *ds = m_link->activeDataset();
    if (!ds || current.row() == ds->currentIndex())
        return;
    QScopedValueRollback<bool> guard(m_moving, true);
    Guard::run([ds, row = current.row()] { ds->moveTo(row); });
    // Where the dataset ended up (a refused post keeps it) is where the
    // grid must show it.
    m_link->requestUpdate();
}

void DBGrid::mousePressEvent(QMouseEvent *e)
{
    // The rows must be up to date before the position is turned into a cell, or the click could
    // hit another row than the one meant.
    updateNow();
    const QModelIndex target = indexAt(e->position().toPoint());
    // A click beside the cells ends here, so the current cell and the selection stay.
    if (!target.isValid()) {
        e->accept();
        return;
    }
    // A click inside the open cell itself commits nothing; one elsewhere must get the text stored
    // before the current cell may move.
    if (m_delegate->editor() && target != m_delegate->editorIndex() && !commitCell()) {
        refocusEditor();
        e->accept();
        return;
    }
    QScopedValueRollback<bool> guard(m_userMove, true);
    QTableView::mousePressEvent(e);
}

void DBGrid::mouseMoveEvent(QMouseEvent *e)
{
    // Dragging would move the current cell past the checks of a click.
    if (e->buttons() != Qt::NoButton)
        return;
    QTableView::mouseMoveEvent(e);
}

void DBGrid::mouseDoubleClickEvent(QMouseEvent *e)
{
    updateNow();
    QScopedValueRollback<bool> guard(m_userMove, true);
    QTableView::mouseDoubleClickEvent(e);
}

bool DBGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (trigger & (AnyKeyPressed | EditKeyPressed | DoubleClicked | SelectedClicked)) {
        Dataset *ds = m_link->activeDataset();
        // Only the dataset's current row can be edited.
        if (!ds || index.row() != ds->currentIndex())
            return false;
    }
    // A character the cell would refuse opens no cell either.
    if (trigger == AnyKeyPressed && event && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent *>(event)->text();
        const std::optional<FieldKind> kind = columnKind(index.column());
        // Keys without printable text are not tested here and go on to the base class.
        if (!text.isEmpty() && text.front().isPrint() && kind && !FieldValidator::accepts(text, *kind))
            return false;
    }
    return QTableView::edit(index, trigger, event);
}

void DBGrid::keyPressEvent(QKeyEvent *e)
{
    updateNow();
    Dataset *ds = m_link->activeDataset();
    if (e->matches(QKeySequence::Copy)) {
        // The view's own copy of the current cell, but as «Копировать»
        // writes a value, so that a spreadsheet runs no text pasted.
        copyCurrentCell();
        e->accept();
        return;
    }
    // Keys of the numeric pad carry a modifier of their own; with it removed they count as plain
    // keys.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    if (e->matches(QKeySequence::Find)) {
        openFilter();
        e->accept();
        return;
    }
    // What the filter line leaves of its keys is not meant for the rows.
    if (m_filterLine->hasFocus()) {
        e->ignore();
        return;
    }
    switch (e->key()) {
    case Qt::Key_Escape:
        if (ds && ds->isEditing() && mods == Qt::NoModifier) {
            Guard::run([ds] { ds->cancel(); });
            e->accept();
            return;
        }
        // Comes after the edit's own Escape: with a row in edit and a filter on, the first press
        // cancels the edit and the second ends the filter.
        if (mods == Qt::NoModifier && (m_filterBar->isVisibleTo(this) || (ds && ds->isTextFiltered()))) {
            endFilter();
            e->accept();
            return;
        }
        break;
    case Qt::Key_Insert:
        if (ds && ds->canModify() && mods == Qt::NoModifier) {
            if (!commitCell())
                refocusEditor();
            else
                Guard::run([ds] { ds->insert(); });
            e->accept();
            return;
        }
        break;
    case Qt::Key_Delete:
        if (mods == Qt::ControlModifier) {
            deleteCurrentRow();
            e->accept();
            return;
        }
        break;
    case Qt::Key_Down:
        // Down on the last row adds a row instead of moving: of 10 rows that is row 9, while on
        // row 8 the key goes on to the base class.
        if (ds && ds->canModify() && mods == Qt::NoModifier && currentIndex().isValid() &&
            currentIndex().row() == m_model->rowCount() - 1) {
            // An appended row nothing was typed in yet stays the only one;
            // what the open cell holds counts as typed.
            if (!commitCell())
                refocusEditor();
            else if (!(ds->state() == DatasetState::Insert && !ds->isModified()))
                Guard::run([ds] { ds->append(); });
            e->accept();
            return;
        }
        break;
    default:
        break;
    }
    // These keys take the current cell elsewhere, so the open cell is committed first. With no
    // cell open commitCell succeeds at once.
    switch (e->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (!commitCell()) {
            refocusEditor();
            e->accept();
            return;
        }
        break;
    default:
        break;
    }
    // Set only around the base class's handling, where the key moves the current cell and so
    // reaches currentChanged.
    QScopedValueRollback<bool> guard(m_userMove, true);
    QTableView::keyPressEvent(e);
}

// ---- typing in a cell

void DBGrid::cellTyped()
{
    Dataset *ds = m_link->activeDataset();
    if (!ds || ds->isEditing())
        return;
    // The first typed change puts the dataset into edit mode. If it refuses, the cell is closed,
    // as text typed there could not be stored.
    if (!Guard::run([ds] { ds->edit(); }))
        undoCell();
}

std::optional<FieldKind> DBGrid::columnKind(int column) const
{
    Dataset *ds = m_link->activeDataset();
    if (!ds || column < 0 || column >= ds->fieldCount())
        return std::nullopt;
    return ds->field(column).kind;
}

// True means the key has been dealt with here; on false nothing was done and the key is still the
// editor's.
bool DBGrid::editorKey(QKeyEvent *e)
{
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    switch (e->key()) {
    case Qt::Key_Escape:
        // Escape gives up this cell's text only. The row stays in edit mode, and a second Escape,
        // now received by the grid, cancels the row.
        undoCell();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!commitCell())
            refocusEditor();
        return true;
    case Qt::Key_Delete:
        // Without Ctrl, Delete removes characters in the editor as usual.
        if (mods != Qt::ControlModifier)
            return false;
        deleteCurrentRow();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Insert:
        // Moves between rows and cells are the grid's, as without an editor.
        keyPressEvent(e);
        return true;
    default:
        return false;
    }
}

// On true no cell is open any more, also when none was before. On false the text was refused and
// the cell is still open with it, so callers must drop what they were about to do and call
// refocusEditor.
bool DBGrid::commitCell()
{
    QLineEdit *ed = m_delegate->editor();
    if (!ed)
        return true;
    if (ed->isModified() && !Guard::run([this] { commitPendingText(); }))
        return false;
    m_delegate->closeOpenEditor();
    return true;
}

// Not guarded here, so a failure of the store reaches the caller; commitCell wraps the call for
// the grid's own use.
void DBGrid::commitPendingText()
{
    QLineEdit *ed = m_delegate->editor();
    Dataset *ds = m_link->activeDataset();
    if (!ed || !ed->isModified() || !ds || !ds->isEditing())
        return;
    const QModelIndex cell = m_delegate->editorIndex();
    // The store takes a column but no row and writes to the dataset's current one, so a cell of
    // any other row must not get that far.
    if (!cell.isValid() || cell.row() != ds->currentIndex())
        return;
    FieldText::store(*ds, cell.column(), ed->text());
    // Reached only after the store went through; otherwise the text still counts as typed.
    ed->setModified(false);
}

void DBGrid::undoCell()
{
    m_delegate->closeOpenEditor();
    setFocus(Qt::OtherFocusReason);
}

void DBGrid::refocusEditor()
{
    // Queued, because the focus may be in the middle of moving when this is called, as from
    // focusMoved, and would go on to its new place. By the time the call runs the editor may be
    // deleted, which the QPointer shows as null.
    QPointer<QLineEdit> ed = m_delegate->editor();
    QMetaObject::invokeMethod(
        this,
        [ed] {
            if (ed)
                ed->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

void DBGrid::deleteCurrentRow()
{
    // Nothing to delete, nothing to ask.
    if (!canDeleteRow(m_link->activeDataset()))
        return;
    if (!confirmDelete(this))
        return;
    // The box ran an event loop: look the dataset up again.
    Dataset *ds = m_link->activeDataset();
    if (!ds)
        return;
    // The row's typed text goes with the row, so the cell is closed without a commit that might be
    // refused.
    m_delegate->closeOpenEditor();
    Guard::run([ds] { ds->remove(); });
    setFocus(Qt::OtherFocusReason);
}

// ---- leaving the grid

void DBGrid::focusMoved(QWidget *old, QWidget *now)
{
    // A null widget means the focus came from or went to nowhere in the program, such as another
    // application. That, or a move to another window such as a dialog, does not count as leaving
    // the grid.
    if (!old || !now || now->window() != window())
        return;
    // The cell editor and the filter line lie inside the grid, so moving between them and the rows
    // commits nothing here.
    const bool wasInside = old == this || isAncestorOf(old);
    const bool isInside = now == this || isAncestorOf(now);
    if (!wasInside || isInside)
        return;
    if (!commitCell()) {
        refocusEditor();
        return;
    }
    // A new row nothing was typed in is no row to keep.
    Dataset *ds = m_link->activeDataset();
    if (ds && ds->state() == DatasetState::Insert && !ds->isModified())
        Guard::run([ds] { ds->cancel(); });
}
