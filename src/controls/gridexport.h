#pragma once

#include <QList>
#include <QString>
#include <functional>

class DBGrid;
class Dataset;
class QTableView;
class QWidget;

// A grid's rows as text for other programs: tab-separated for the
// clipboard, so that a spreadsheet takes it cell by cell, and CSV files the
// way a Russian-locale spreadsheet opens them (UTF-8 with a byte order mark,
// ';' between fields, CRLF line ends). Rows are read from the dataset in
// place: the current row stays where it is.
namespace GridExport
{
// The logical columns the grid shows, in the order it shows them.
QList<int> shownColumns(const QTableView &grid);

// What a field holds. A spreadsheet runs a cell that begins with '=', '+',
// '-', '@', a tab or a carriage return as a formula (=HYPERLINK(...) and
// worse), so a text that does is written with ' in front, which makes it a
// text again, and quoted. A number or a date is written as it stands: its
// own minus sign (-2) is no formula. Titles count as texts.
enum class Cell { Text, Value };

// What a field of the dataset holds: a value for numbers, dates and truths,
// else (and past its fields) a text. Decided by the field, not by how a
// value reads: a text field's "-2" is a text.
Cell cellOf(const Dataset &ds, int field);

// Whether a spreadsheet would take `text`, as the whole of a cell, for a formula.
bool looksLikeFormula(QStringView text);
// Whether a spreadsheet taking `text` might run some of it: it is a formula,
// or a piece split off at a separator of any spreadsheet would begin one.
bool mayRunAsFormula(QStringView text);

// Appends a value to `out` as one tab-separated field: quoted, quotes
// doubled, when it holds a tab, a line break or a quote, as spreadsheets
// read pasted text; a text as told for Cell.
void appendTsvField(QString &out, QStringView text, Cell cell);
// Appends a value to `out` as one CSV field: quoted, quotes doubled, when it
// holds ';', a quote or a line break; a text as told for Cell.
void appendCsvField(QString &out, QStringView text, Cell cell);

// A text of lines meant for reading (no table), made safe for a spreadsheet
// that imports it, splitting it at line breaks and tabs: each piece that
// would run as a formula gets ' in front. Nothing else changes.
QString inertLines(QStringView text);

// The selected cells, or the current row when the selection is no more than
// the current cell, under a line of the column titles; empty without rows.
QString copyText(const DBGrid &grid);

// Writes every row of the grid's dataset to `path`, the titles first.
// keepGoing is asked now and then with the number of rows written; false
// stops, and the file is left as it was. Returns false when stopped; throws
// TbError, the file named, when it cannot be written.
bool writeCsv(const DBGrid &grid, const QString &path, const std::function<bool(int rows)> &keepGoing);

// Asks where to save; an empty path means the user thought better of it.
// `proposed` is a folder, or a file in one to start with. Tests answer in
// place of the file dialog.
using SavePathQuestion = std::function<QString(QWidget *parent, const QString &caption,
                                               const QString &proposed, const QString &filter)>;
// Qt's own save dialog for a CSV file: a name typed without a suffix gets .csv.
QString askCsvPath(QWidget *parent, const QString &caption, const QString &proposed, const QString &filter);
// Where a table is proposed to be saved: the folder of the last one saved
// in this session, at first the documents folder (the home folder without one).
QString saveFolder();
void rememberSaveFolder(const QString &savedPath);
} // namespace GridExport
