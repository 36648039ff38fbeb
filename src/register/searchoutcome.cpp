#include "searchoutcome.h"

#include "datasource.h" // dataset.h needs DataSource complete
#include "dbgrid.h"
#include "queryrunner.h"
#include "sqlmonitor.h"

#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>

namespace SearchOutcome
{

namespace
{
QString foundText(int rows)
{
    return QStringLiteral("Найдено записей: %1").arg(rows);
}
} // namespace

QLabel *makeFoundLabel(QWidget *window, const char *objectName)
{
    auto *label = new QLabel(window);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setAccessibleName(FoundName);
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(foundText(9999999)));
    return label;
}

void run(QLabel *found, SqlMonitor *memo, Dataset *target, const QString &statement, DBGrid *grid,
         const QString &field)
{
    found->clear();
    QueryRunner::RunThroughMonitor(memo, target, statement);
    // The rows the open query holds: the count of this very result.
    found->setText(foundText(target->recordCount()));
    if (grid)
        bringColumnIntoView(grid, field);
}

void bringColumnIntoView(DBGrid *grid, const QString &field)
{
    // The grid first catches up with the new result: its column widths and
    // current cell, placed later, would undo the scroll.
    grid->updateNow();
    const Dataset *ds = grid->dataSource() ? grid->dataSource()->dataset() : nullptr;
    const int column = ds && ds->isActive() ? ds->fieldIndex(field) : -1;
    if (column < 0 || column >= grid->model()->columnCount())
        return;
    // The scroll range follows the new widths only once the view has laid
    // itself out again.
    grid->doItemsLayout();
    const QModelIndex current = grid->currentIndex();
    if (current.isValid()) {
        const QModelIndex cell = grid->model()->index(current.row(), column);
        grid->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect);
        grid->scrollTo(cell);
        return;
    }
    // No rows: only the header shows the column; step the scroll bar to it.
    QScrollBar *bar = grid->horizontalScrollBar();
    const int width = grid->viewport()->width();
    while (bar->value() > bar->minimum() && grid->columnViewportPosition(column) < 0)
        bar->setValue(bar->value() - bar->singleStep());
    while (bar->value() < bar->maximum() && grid->columnViewportPosition(column) > 0 &&
           grid->columnViewportPosition(column) + grid->columnWidth(column) > width)
        bar->setValue(bar->value() + bar->singleStep());
}

} // namespace SearchOutcome
