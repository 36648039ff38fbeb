#pragma once

#include <QString>

class Dataset;
class DBGrid;
class QLabel;
class QWidget;
class SqlMonitor;

// What a search window tells once its statement has run: how many rows it
// found, and, in its grid, the column of the field it searched.
namespace SearchOutcome
{

// The accessible name of the count label of every search window.
inline const QString FoundName = QStringLiteral("Число найденных записей");

// The label that shows «Найдено записей: N»; empty until the window's first
// search, and wide enough for a large count so the window does not jump.
QLabel *makeFoundLabel(QWidget *window, const char *objectName);

// Runs `statement` through the window's monitor into `target`, then shows the
// number of rows it holds in `found` and brings `field`'s column of `grid`
// (none: no grid) into view. The label is emptied before the run: after a
// failed one it shows no count of an earlier search.
void run(QLabel *found, SqlMonitor *memo, Dataset *target, const QString &statement, DBGrid *grid = nullptr,
         const QString &field = {});

// Scrolls the grid sideways until the column of `field` is in view, and makes
// it the current cell's column, so that following the dataset later keeps it
// there. Nothing happens when the result has no such field.
void bringColumnIntoView(DBGrid *grid, const QString &field);

} // namespace SearchOutcome
