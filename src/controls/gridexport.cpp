#include "gridexport.h"

#include "dataset.h"
#include "datasetmodel.h"
#include "dbgrid.h"
#include "documentsfolder.h"
#include "errors.h"

#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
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
bool startsFormula(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'=' || u == u'+' || u == u'-' || u == u'@';
}

// A spreadsheet may split a file or a pasted text at any of these, whatever
// the separator meant: at ',' in another locale, at tabs when it was told so
// once.
bool splitsCells(QChar c)
{
    const char16_t u = c.unicode();
    return u == u';' || u == u',' || u == u'\t' || u == u'\n' || u == u'\r';
}

// Appends `text` to `out` as one field, quoted and its quotes doubled when it
// holds a quote, a line break or `separator`. A text that a spreadsheet would
// run gets ' in front; one in which a piece split off at any separator would
// begin a formula is quoted, so that it stays one cell. Straight into the
// caller's buffer: a file of a million rows makes no string of its own per
// field.
void appendField(QString &out, QStringView text, char16_t separator, Cell cell)
{
    const bool isText = cell == Cell::Text;
    const bool formula = isText && looksLikeFormula(text);
    bool quoted = formula;
    for (qsizetype i = 0; i < text.size() && !quoted; ++i) {
        const char16_t u = text[i].unicode();
        quoted = u == separator || u == u'"' || u == u'\n' || u == u'\r' ||
                 (isText && i > 0 && startsFormula(text[i]) && splitsCells(text[i - 1]));
    }
    if (!quoted) {
        out += text;
        return;
    }
    out += u'"';
    if (formula)
        out += u'\'';
    qsizetype from = 0;
    for (qsizetype quote = text.indexOf(u'"'); quote >= 0; quote = text.indexOf(u'"', from)) {
        out += text.sliced(from, quote + 1 - from);
        out += u'"';
        from = quote + 1;
    }
    out += text.sliced(from);
    out += u'"';
}

QString titleOf(const DatasetModel &model, int column)
{
    return model.headerData(column, Qt::Horizontal).toString();
}

QString &lastSaveFolder()
{
    static QString folder;
    return folder;
}

[[noreturn]] void cannotWrite(const QString &path, const QString &reason)
{
    throw TbError(QStringLiteral("Не удалось записать файл «%1»: %2").arg(path, reason));
}
} // namespace

QList<int> shownColumns(const QTableView &grid)
{
    const QHeaderView *head = grid.horizontalHeader();
    QList<int> columns;
    for (int v = 0; v < head->count(); ++v) {
        const int logical = head->logicalIndex(v);
        if (!head->isSectionHidden(logical))
            columns << logical;
    }
    return columns;
}

bool looksLikeFormula(QStringView text)
{
    return !text.isEmpty() && (startsFormula(text.front()) || text.front() == u'\t' || text.front() == u'\r');
}

bool mayRunAsFormula(QStringView text)
{
    if (looksLikeFormula(text))
        return true;
    for (qsizetype i = 1; i < text.size(); ++i)
        if (startsFormula(text[i]) && splitsCells(text[i - 1]))
            return true;
    return false;
}

void appendTsvField(QString &out, QStringView text, Cell cell)
{
    appendField(out, text, u'\t', cell);
}

void appendCsvField(QString &out, QStringView text, Cell cell)
{
    appendField(out, text, u';', cell);
}

QString inertLines(QStringView text)
{
    QString out;
    out.reserve(text.size() + 16);
    // A piece begins the text or follows a line break or a tab; a tab or a
    // carriage return there only splits again.
    bool pieceStarts = true;
    for (QChar c : text) {
        if (pieceStarts && startsFormula(c))
            out += u'\'';
        out += c;
        pieceStarts = c == u'\n' || c == u'\r' || c == u'\t';
    }
    return out;
}

Cell cellOf(const Dataset &ds, int field)
{
    return field < ds.fieldCount() && ds.field(field).kind != FieldKind::Text ? Cell::Value : Cell::Text;
}

QString copyText(const DBGrid &grid)
{
    const DatasetModel *model = grid.datasetModel();
    Dataset *ds = model->dataset();
    if (!ds || ds->rowsAvailable() == 0)
        return {};
    const QList<int> shown = shownColumns(grid);
    // Ranges rather than indexes: a selection of a whole big table stays cheap.
    const QItemSelection selection = grid.selectionModel()->selection();
    const QModelIndex current = grid.currentIndex();
    const bool onlyCurrent =
        selection.isEmpty() || (selection.size() == 1 && selection.first().height() == 1 &&
                                selection.first().width() == 1 && selection.first().topLeft() == current);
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
        for (int c : shown)
            if (picked.count(c))
                columns << c;
    }
    const int fields = ds->fieldCount();
    QString out;
    for (int i = 0; i < columns.size(); ++i) {
        if (i)
            out += u'\t';
        appendTsvField(out, titleOf(*model, columns[i]), Cell::Text);
    }
    out += u'\n';
    for (int row : rows) {
        if (row < 0 || row >= ds->rowsAvailable())
            continue;
        for (int i = 0; i < columns.size(); ++i) {
            if (i)
                out += u'\t';
            const int c = columns[i];
            // Cells of a ragged selection left out stay empty, so the others keep their places.
            if (c < fields && (onlyCurrent || selection.contains(model->index(row, c))))
                appendTsvField(out, ds->rowDisplayText(row, c), cellOf(*ds, c));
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
    if (ds)
        columns.removeIf([ds](int c) { return c >= ds->fieldCount(); });
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        cannotWrite(path, file.errorString());
    // Many lines are gathered in one buffer and go to the file as UTF-8 in
    // large blocks; line by line, converting and writing cost more than the
    // lines themselves. Blocks end at line ends.
    constexpr qsizetype BlockChars = 1 << 17;
    QString text;
    text.reserve(BlockChars + 4096);
    auto flush = [&] {
        if (file.write(text.toUtf8()) < 0)
            cannotWrite(path, file.errorString());
        text.resize(0); // keeps the capacity
    };
    auto endLine = [&] {
        text += QLatin1String("\r\n");
        if (text.size() >= BlockChars)
            flush();
    };
    text += QChar(0xFEFF); // the byte order mark, by which spreadsheets know UTF-8
    for (int i = 0; i < columns.size(); ++i) {
        if (i)
            text += u';';
        appendCsvField(text, titleOf(*model, columns[i]), Cell::Text);
    }
    endLine();
    // Asking (the progress dialog repaints and takes events) is dear: at the
    // start, then about ten times a second, and at the end.
    constexpr int RowsBetweenLooks = 256;
    constexpr qint64 AskEveryMs = 100;
    QElapsedTimer sinceAsked;
    const auto ask = [&](int row) {
        sinceAsked.start();
        if (keepGoing(row))
            return true;
        file.cancelWriting();
        return false;
    };
    QList<Cell> cells;
    for (int c : std::as_const(columns))
        cells << (ds ? cellOf(*ds, c) : Cell::Text);
    const int rows = ds ? ds->recordCount() : 0;
    if (rows > 0 && !ask(0))
        return false;
    for (int row = 0; row < rows; ++row) {
        if (row % RowsBetweenLooks == 0 && row > 0 && sinceAsked.elapsed() >= AskEveryMs && !ask(row))
            return false;
        for (int i = 0; i < columns.size(); ++i) {
            if (i)
                text += u';';
            appendCsvField(text, ds->rowDisplayText(row, columns[i]), cells[i]);
        }
        endLine();
    }
    flush();
    if (!ask(rows))
        return false;
    if (!file.commit())
        cannotWrite(path, file.errorString());
    return true;
}
QString askCsvPath(QWidget *parent, const QString &caption, const QString &proposed, const QString &filter)
{
    QFileDialog dialog(parent, caption, proposed, filter);
    dialog.setObjectName(QStringLiteral("SaveCsvDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

QString saveFolder()
{
    if (!lastSaveFolder().isEmpty())
        return lastSaveFolder();
    return documentsFolder();
}

void rememberSaveFolder(const QString &savedPath)
{
    lastSaveFolder() = QFileInfo(savedPath).absolutePath();
}

} // namespace GridExport
