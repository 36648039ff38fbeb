/*
 * Drives the import of cases from a CSV file, from choosing the file to storing its records. A
 * chosen file is read into m_import, whose columns, preview, refusals and counts are then drawn.
 * Picking another field for a column changes m_import and runs the same check and redraw again, so
 * the widgets show the outcome of the latest completed check. Loading passes the accepted records
 * to m_import.store under a modal progress dialog, and a successful load makes the register's
 * dataset read its rows again. The check, the duplicate search, the storing and the register all
 * work through the one data module.
 */
#include "caseimportwindow.h"

#include "connection.h"
#include "datamodule2.h"
#include "dataset.h"
#include "documentsfolder.h"
#include "duplicatecase.h"
#include "errors.h"
#include "guard.h"
#include "windowplacement.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace
{
// Shown for field index -1, the value by which Import says that a column goes into no field.
const QString NotLoaded = QStringLiteral("не загружать");

// The item has no owner until the caller hands it to a table with setItem, which takes it over.
QTableWidgetItem *readOnlyItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// The parser chooses between ';' and ',' only, so whatever is not a comma is named as a semicolon.
QString separatorName(QChar c)
{
    return c == u',' ? QStringLiteral("запятая") : QStringLiteral("точка с запятой");
}
} // namespace

// The wording says "possible" because the mark is only a hint: a record that bears it is still
// accepted and gets stored.
QString CaseImportWindow::duplicateMark(qlonglong storedKey)
{
    return QStringLiteral("возможный повтор записи %1").arg(storedKey);
}

CaseImportWindow::CaseImportWindow(TDataModule2 *dm, QWidget *parent) : QWidget(parent, Qt::Window), m_dm(dm)
{
    setObjectName(QStringLiteral("CaseImportWindow"));
    setWindowTitle(QStringLiteral("Импорт случаев"));
    resize(1000, 700);

    OpenButton = new QPushButton(QStringLiteral("Выбрать файл…"), this);
    OpenButton->setObjectName(QStringLiteral("OpenButton"));
    FileLabel = new QLabel(QStringLiteral("Файл не выбран"), this);
    FileLabel->setObjectName(QStringLiteral("FileLabel"));

    MappingTable = new QTableWidget(0, 2, this);
    MappingTable->setObjectName(QStringLiteral("MappingTable"));
    MappingTable->setHorizontalHeaderLabels(
        {QStringLiteral("Столбец файла"), QStringLiteral("Поле реестра")});
    MappingTable->horizontalHeader()->setStretchLastSection(true);
    MappingTable->verticalHeader()->hide();
    MappingTable->setAccessibleName(QStringLiteral("Столбцы файла и поля реестра"));

    Preview = new QTableWidget(this);
    Preview->setObjectName(QStringLiteral("Preview"));
    Preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Preview->setAccessibleName(QStringLiteral("Первые строки файла"));

    RefusedList = new QTreeWidget(this);
    RefusedList->setObjectName(QStringLiteral("RefusedList"));
    RefusedList->setRootIsDecorated(false);
    // Uniform heights spare the tree from measuring each row, which matters with many refusals,
    // but hold good only for one-line texts; showRefusals therefore turns line feeds into blanks.
    RefusedList->setUniformRowHeights(true);
    RefusedList->setHeaderLabels({QStringLiteral("Строка"), QStringLiteral("Столбец"),
                                  QStringLiteral("Текст"), QStringLiteral("Причина")});
    RefusedList->header()->setStretchLastSection(true);
    RefusedList->setAccessibleName(QStringLiteral("Отклонённые ячейки"));

    CountLabel = new QLabel(this);
    CountLabel->setObjectName(QStringLiteral("CountLabel"));
    CountLabel->setWordWrap(true);
    LoadButton = new QPushButton(QStringLiteral("Загрузить"), this);
    LoadButton->setObjectName(QStringLiteral("LoadButton"));
    // Stays disabled until recheck finds something to load.
    LoadButton->setEnabled(false);

    auto *top = new QHBoxLayout;
    top->addWidget(OpenButton);
    top->addWidget(FileLabel, 1);
    auto *previewPart = new QWidget(this);
    auto *previewLayout = new QVBoxLayout(previewPart);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->addWidget(new QLabel(QStringLiteral("Первые строки файла (строки с отклонёнными ячейками "
                                                       "не загружаются):"),
                                        previewPart));
    previewLayout->addWidget(Preview, 1);
    auto *mappingPart = new QWidget(this);
    auto *mappingLayout = new QVBoxLayout(mappingPart);
    mappingLayout->setContentsMargins(0, 0, 0, 0);
    mappingLayout->addWidget(new QLabel(QStringLiteral("Куда загружается каждый столбец:"), mappingPart));
    mappingLayout->addWidget(MappingTable, 1);
    auto *refusedPart = new QWidget(this);
    auto *refusedLayout = new QVBoxLayout(refusedPart);
    refusedLayout->setContentsMargins(0, 0, 0, 0);
    refusedLayout->addWidget(new QLabel(QStringLiteral("Отклонённые ячейки:"), refusedPart));
    refusedLayout->addWidget(RefusedList, 1);
    auto *lower = new QSplitter(Qt::Horizontal, this);
    lower->addWidget(mappingPart);
    lower->addWidget(refusedPart);
    auto *parts = new QSplitter(Qt::Vertical, this);
    parts->addWidget(previewPart);
    parts->addWidget(lower);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(CountLabel, 1);
    bottom->addWidget(LoadButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(parts, 1);
    layout->addLayout(bottom);

    connect(OpenButton, &QPushButton::clicked, this, [this] { Guard::run([this] { OpenButtonClick(); }); });
    connect(LoadButton, &QPushButton::clicked, this, [this] { Guard::run([this] { LoadButtonClick(); }); });
    // m_path is still empty here, so this shows the prompt to choose a file. CountLabel has to
    // exist by now.
    showCounts();
    WindowPlacement::manage(this, WindowPlacement::Place::Centred);
}

void CaseImportWindow::OpenButtonClick()
{
    // The first file is looked for where the user keeps documents, as in the
    // program's other file windows, not in whatever folder it was started
    // from; the next one where the last one was.
    const QString folder = m_path.isEmpty() ? documentsFolder() : QFileInfo(m_path).absolutePath();
    const QString path = m_askFileName(this, QStringLiteral("Импорт случаев"), folder,
                                       QStringLiteral("Файлы CSV (*.csv);;Все файлы (*)"), false);
    // An empty path means that no file was chosen; the file already open, its mapping and its
    // check then stay as they are.
    if (!path.isEmpty())
        openFile(path);
}

void CaseImportWindow::openFile(const QString &path)
{
    m_path = path;
    // A fresh Import drops the previous file's mapping, refusals and checked values, so none of
    // them can be applied to the new file's columns.
    m_import = caseimport::Import();
    m_import.readFile(path);
    const caseimport::CsvTable &t = m_import.table();
    // The three texts go into one arg() call, which fills all places at once. With chained calls a
    // file named "a%2.csv" would have its own "%2" replaced by the encoding.
    FileLabel->setText(QStringLiteral("%1 (кодировка %2, разделитель — %3)")
                           .arg(QFileInfo(path).fileName(), t.encoding, separatorName(t.separator)));
    showMapping();
    recheck();
}

// Builds one row per file column, with a box holding the field that the import has for it. It
// reads the mapping made from the headers, so the file must have been read before.
void CaseImportWindow::showMapping()
{
    // Dropping all rows also removes the boxes set in their cells; the pointers kept in FieldBoxes
    // must go with them, or the handler below would reach boxes of the previous file.
    MappingTable->setRowCount(0);
    FieldBoxes.clear();
    const QList<caseimport::Field> &fields = caseimport::fields();
    MappingTable->setRowCount(m_import.columnCount());
    for (int c = 0; c < m_import.columnCount(); ++c) {
        MappingTable->setItem(c, 0, readOnlyItem(m_import.table().header[c]));
        auto *box = new QComboBox(MappingTable);
        box->setObjectName(QStringLiteral("FieldBox%1").arg(c + 1));
        // Each entry carries its field index as data, -1 here, so the entry's position does not
        // matter: field 0 stands at position 1, after this one, and findData turns an index back
        // into a position.
        box->addItem(NotLoaded, -1);
        for (int f = 0; f < fields.size(); ++f)
            box->addItem(fields[f].name, f);
        box->setCurrentIndex(box->findData(m_import.fieldOf(c)));
        box->setAccessibleName(QStringLiteral("Поле для столбца «%1»").arg(m_import.table().header[c]));
        MappingTable->setCellWidget(c, 1, box);
        FieldBoxes << box;
        // activated comes only from the user's own choice, unlike currentIndexChanged. The
        // setCurrentIndex calls in the handler therefore do not set it off again for the other
        // boxes.
        connect(box, &QComboBox::activated, this, [this, c, box] {
            Guard::run([this, c, box] {
                m_import.setField(c, box->currentData().toInt());
                // A field goes into one column only: the column that had it gives it up.
                for (int other = 0; other < FieldBoxes.size(); ++other)
                    FieldBoxes[other]->setCurrentIndex(FieldBoxes[other]->findData(m_import.fieldOf(other)));
                recheck();
            });
        });
    }
    MappingTable->resizeColumnToContents(0);
}

// Must follow every change of the file or the mapping, since acceptance and checked values depend
// on both.
void CaseImportWindow::recheck()
{
    // Disabled first because the check and the duplicate search in the preview may throw
    // DatabaseError; the button then stays disabled instead of offering a load on an unfinished
    // check.
    LoadButton->setEnabled(false);
    m_import.check(m_dm->ADOConnection1);
    showPreview();
    showRefusals();
    showCounts();
    // Accepted records alone are not enough: with every column set to -1 there would be no value
    // to store.
    LoadButton->setEnabled(m_import.acceptedCount() > 0 && m_import.loadsAnyField());
}

void CaseImportWindow::showPreview()
{
    const caseimport::CsvTable &t = m_import.table();
    const int rows = std::min(PreviewRows, m_import.recordCount());
    // Deletes the old items together with their colours and tooltips, so marks from an earlier
    // check do not linger.
    Preview->clear();
    // Two columns of our own, the line number and the loading state, stand before the file's, so
    // file column c (from 0) is shown in column c + 2.
    Preview->setColumnCount(m_import.columnCount() + 2);
    QStringList titles = {QStringLiteral("Строка"), QStringLiteral("Загрузка")};
    titles += t.header;
    Preview->setHorizontalHeaderLabels(titles);
    Preview->setRowCount(rows);
    Preview->verticalHeader()->hide();
    const QColor refusedColour(255, 220, 220), duplicateColour(255, 245, 200);
    for (int r = 0; r < rows; ++r) {
        Preview->setItem(r, 0, readOnlyItem(QString::number(t.lines[std::size_t(r)])));
        QString state;
        QColor colour;
        // The order matters: duplicateOf is meant for accepted records only. It asks the database,
        // and is called just for the rows shown, at most PreviewRows of them.
        if (!m_import.accepted(r)) {
            state = QStringLiteral("не загружается");
            colour = refusedColour;
        } else if (const auto dup = m_import.duplicateOf(m_dm->ADOConnection1, r)) {
            state = duplicateMark(dup->key.toLongLong());
            colour = duplicateColour;
        } else {
            state = QStringLiteral("загружается");
        }
        Preview->setItem(r, 1, readOnlyItem(state));
        const QStringList &record = t.records[std::size_t(r)];
        // value() gives an empty text where a record has fewer fields than the header, so every
        // cell gets an item; the colouring below relies on that.
        for (int c = 0; c < m_import.columnCount(); ++c)
            Preview->setItem(r, c + 2, readOnlyItem(record.value(c)));
        // A default QColor is invalid, which here means an accepted record with no likely
        // duplicate: its row keeps the normal background.
        if (colour.isValid())
            for (int c = 0; c < Preview->columnCount(); ++c)
                Preview->item(r, c)->setBackground(colour);
    }
    // The refused cells themselves, their reasons as tooltips.
    QHash<int, int> rowOfLine;
    for (int r = 0; r < rows; ++r)
        rowOfLine.insert(t.lines[std::size_t(r)], r);
    for (const caseimport::Refusal &refusal : m_import.refusals()) {
        const auto row = rowOfLine.constFind(refusal.line);
        // Passes over refusals of records beyond the preview, and of fields beyond the header's
        // last column, for which the table has no cell.
        if (row == rowOfLine.constEnd() || refusal.column > m_import.columnCount())
            continue;
        // Refusal columns count from 1 and two columns stand in front, hence + 1: refused column 3
        // is table column 4. This runs after the row colouring so that the stronger red stays on
        // the cell.
        QTableWidgetItem *cell = Preview->item(row.value(), refusal.column + 1);
        cell->setBackground(QColor(240, 150, 150));
        cell->setToolTip(refusal.reason);
    }
    Preview->resizeColumnsToContents();
}

void CaseImportWindow::showRefusals()
{
    RefusedList->clear();
    QList<QTreeWidgetItem *> items;
    for (const caseimport::Refusal &r : m_import.refusals()) {
        // The header is filled in last, so a '%' sign in it is not taken for a place to fill.
        // Column 3 headed "Пол" reads "3 (Пол)"; without a header it is just "3".
        const QString column = r.header.isEmpty() ? QString::number(r.column)
                                                  : QStringLiteral("%1 (%2)").arg(r.column).arg(r.header);
        QString text = r.text;
        text.replace(u'\n', u' ');
        items << new QTreeWidgetItem(QStringList{QString::number(r.line), column, text, r.reason});
    }
    // The items are made without a parent and added in one call, which hands them to the tree and
    // avoids an update for each.
    RefusedList->addTopLevelItems(items);
    for (int c = 0; c < 3; ++c)
        RefusedList->resizeColumnToContents(c);
}

// A non-empty `after` is the outcome of a load and is put before the counts, which still describe
// the last check.
void CaseImportWindow::showCounts(const QString &after)
{
    if (m_path.isEmpty()) {
        CountLabel->setText(QStringLiteral("Выберите файл CSV со случаями."));
        return;
    }
    const int all = m_import.recordCount();
    const int accepted = m_import.acceptedCount();
    // Records and cells are counted apart, since one record may have several refused cells: 10
    // records with 8 accepted give 2 not loaded, yet perhaps 5 refused cells.
    QString text = QStringLiteral("Строк в файле: %1; будут загружены: %2; не загружаются: %3; "
                                  "отклонённых ячеек: %4.")
                       .arg(all)
                       .arg(accepted)
                       .arg(all - accepted)
                       .arg(m_import.refusals().size());
    if (!m_import.loadsAnyField()) {
        text += QStringLiteral(" Выберите поле регистра хотя бы для одного столбца.");
    } else {
        // The main window lists cases by diagnosis: cases stored without
        // one are kept but shown nowhere there.
        if (!m_import.loadsDiagnosis())
            text += QStringLiteral(" Ни один столбец не загружается в поле Код_болезни: случаи без диагноза "
                                   "не будут видны в главном окне, их покажет «Проверка данных».");
    }
    if (!after.isEmpty())
        text = after + u' ' + text;
    CountLabel->setText(text);
}

void CaseImportWindow::LoadButtonClick()
{
    if (!m_import.checked() || m_import.acceptedCount() == 0)
        return;
    // Serves both as the dialog's maximum and as the number reported at the end; store returns
    // true only when all accepted records went in.
    const int total = m_import.acceptedCount();
    QProgressDialog progress(QStringLiteral("Загрузка случаев…"), QStringLiteral("Отмена"), 0, total, this);
    progress.setObjectName(QStringLiteral("ImportProgress"));
    progress.setWindowTitle(QStringLiteral("Импорт случаев"));
    // The rows go in one transaction on the desk's connection, which every
    // window writes through: none may act until it ends, or its post would
    // be rolled back with the import, or commit it half done.
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    progress.setMinimumWidth(360); // room for its title in the window's frame
    // Shown before the transaction begins, so that the other windows are
    // shut out from its first row.
    progress.show();
    // Called by store during the transaction; returning false makes it roll back. It captures by
    // reference, which holds because store is called within this function. When m_progressAnswer
    // is set, it decides alone and the dialog is not consulted.
    const auto keepGoing = [&](int stored) {
        if (m_progressAnswer)
            return m_progressAnswer(stored);
        progress.setValue(stored);
        // Lets a click on «Отмена» be delivered before wasCanceled is read.
        QApplication::processEvents();
        return !progress.wasCanceled();
    };
    LoadButton->setEnabled(false);
    bool stored = false;
    try {
        stored = m_import.store(m_dm->ADOConnection1, keepGoing);
    } catch (...) {
        // A failed store has rolled back, so the same records may be tried again. The exception
        // goes on to the caller.
        LoadButton->setEnabled(true);
        throw;
    }
    progress.reset();
    if (!stored) {
        LoadButton->setEnabled(true);
        showCounts(QStringLiteral("Загрузка отменена, ничего не сохранено."));
        return;
    }
    // After a full load LoadButton is left disabled, so another click cannot store the same
    // records twice; a later recheck may enable it again.
    showStored();
    showCounts(QStringLiteral("Загружено случаев: %1.").arg(total));
}

void CaseImportWindow::showStored()
{
    // The register holds the rows it read; new cases show once it reads
    // again. A case being edited there is left to its user.
    Dataset *reg = m_dm->ADOTable1;
    // Only a dataset that is open and not being edited is reopened; a closed one is left closed.
    if (reg->state() == DatasetState::Browse) {
        reg->close();
        reg->open();
    }
}
