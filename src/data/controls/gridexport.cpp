/*
 * Turns the contents of a grid into text: tab-separated for copying, semicolon-separated in a CSV
 * file. Both take the columns from shownColumns, so the output follows what the user sees, and
 * both read the cells as display text straight from the dataset. copyText works on the selection
 * or the current row, while writeCsv writes every record and lets a callback stop it. Failures to
 * write the file are thrown as TbError.
 */
#include "gridexport.h"

#include "datasetmodel.h"
#include "dbgrid.h"
#include "errors.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSaveFile>
#include <QTableView>
#include <algorithm>
#include <set>

namespace GridExport
{
namespace
{
// Wraps the text in quotes and doubles those inside: a"b becomes "a""b".
QString quoted(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (QChar c : text) {
        if (c == u'"')
            out += u'"';
        out += c;
    }
    out += u'"';
    return out;
}

bool holdsAny(const QString &text, QStringView chars)
{
    for (QChar c : text)
        if (chars.contains(c))
            return true;
    return false;
}

QString titleOf(const DatasetModel &model, int column)
{
    return model.headerData(column, Qt::Horizontal).toString();
}

[[noreturn]] void cannotWrite(const QString &path, const QString &reason)
{
    // The two-argument arg() fills both places in one pass, so a path that itself contains %2 is
    // left as it is.
    throw TbError(QStringLiteral("Не удалось записать файл «%1»: %2").arg(path, reason));
}
} // namespace

QList<int> shownColumns(const QTableView &grid)
{
    const QHeaderView *head = grid.horizontalHeader();
    QList<int> columns;
    for (int v = 0; v < head->count(); ++v) {
        // Goes by position on screen and collects logical indexes, which are what the model and
        // dataset take. With columns 0, 1, 2, where 2 was dragged to the front and 1 is hidden,
        // the result is 2, 0.
        const int logical = head->logicalIndex(v);
        if (!head->isSectionHidden(logical))
            columns << logical;
    }
    return columns;
}

QString tsvField(const QString &text)
{
    // Tabs and line breaks would otherwise split the cell on pasting, and a bare quote could be
    // taken for the start of a quoted field.
    return holdsAny(text, u"\t\r\n\"") ? quoted(text) : text;
}

QString csvField(const QString &text)
{
    return holdsAny(text, u";\"\r\n") ? quoted(text) : text;
}

QString copyText(const DBGrid &grid)
{
    const DatasetModel *model = grid.datasetModel();
    Dataset *ds = model->dataset();
    if (!ds || ds->isEmpty())
        return {};
    const QList<int> shown = shownColumns(grid);
    // Ranges rather than indexes: a selection of a whole big table stays cheap.
    const QItemSelection selection = grid.selectionModel()->selection();
    const QModelIndex current = grid.currentIndex();
    // One selected cell that is also the current one counts as no selection, so the whole current
    // row is copied, not that single cell.
    const bool onlyCurrent =
        selection.isEmpty() || (selection.size() == 1 && selection.first().height() == 1 &&
                                selection.first().width() == 1 && selection.first().topLeft() == current);
    // A set keeps the rows in ascending order and takes each once, however the ranges overlap or
    // in what order they were selected.
    std::set<int> rows;
    QList<int> columns;
    if (onlyCurrent) {
        const int row = ds->currentIndex();
        if (row < 0 || row >= model->rowCount())
            return {};
        rows.insert(row);
        columns = shown;
    } else {
        std::set<int> picked;
        for (const QItemSelectionRange &r : selection) {
            for (int row = r.top(); row <= r.bottom(); ++row)
                rows.insert(row);
            for (int c = r.left(); c <= r.right(); ++c)
                picked.insert(c);
        }
        // Filtering the shown columns keeps the screen order and drops hidden ones: a selection
        // over columns 1 to 3 with 2 hidden gives 1 and 3.
        for (int c : shown)
            if (picked.count(c))
                columns << c;
    }
    const int fields = ds->fieldCount();
    QString out;
    for (int i = 0; i < columns.size(); ++i) {
        if (i)
            out += u'\t';
        out += tsvField(titleOf(*model, columns[i]));
    }
    out += u'\n';
    for (int row : rows) {
        if (row < 0 || row >= ds->recordCount())
            continue;
        for (int i = 0; i < columns.size(); ++i) {
            if (i)
                out += u'\t';
            const int c = columns[i];
            // Cells of a ragged selection left out stay empty, so the others keep their places.
            if (c < fields && (onlyCurrent || selection.contains(model->index(row, c))))
                out += tsvField(ds->rowDisplayText(row, c));
        }
        out += u'\n';
    }
    return out;
}

bool writeCsv(const DBGrid &grid, const QString &path, const std::function<bool(int rows)> &keepGoing)
{
    const DatasetModel *model = grid.datasetModel();
    Dataset *ds = model->dataset();
    QList<int> columns = shownColumns(grid);
    // The model may have more columns than the dataset has fields; those have no text to read, so
    // they are left out, title included.
    if (ds)
        columns.removeIf([ds](int c) { return c >= ds->fieldCount(); });
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a cancel or
    // an exception leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        cannotWrite(path, file.errorString());
    QString line;
    auto writeLine = [&] {
        line += QLatin1String("\r\n");
        if (file.write(line.toUtf8()) < 0)
            cannotWrite(path, file.errorString());
        line.clear();
    };
    // The UTF-8 byte order mark, by which spreadsheet programs recognise the encoding of Cyrillic
    // text.
    file.write("\xEF\xBB\xBF", 3);
    for (int i = 0; i < columns.size(); ++i) {
        if (i)
            line += u';';
        line += csvField(titleOf(*model, columns[i]));
    }
    writeLine();
    const int rows = ds ? ds->recordCount() : 0;
    for (int row = 0; row < rows; ++row) {
        // The callback is asked before rows 0, 1024, 2048 and so on, which keeps its cost small.
        if (row % 1024 == 0 && !keepGoing(row)) {
            file.cancelWriting();
            return false;
        }
        for (int i = 0; i < columns.size(); ++i) {
            if (i)
                line += u';';
            line += csvField(ds->rowDisplayText(row, columns[i]));
        }
        writeLine();
    }
    // The last call passes the full count, so progress can reach its end and a stop still counts
    // before the file is replaced. With no rows this is the only call, with 0.
    if (!keepGoing(rows)) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        cannotWrite(path, file.errorString());
    return true;
}
} // namespace GridExport
