/*
 * Runs the register check on demand and lists what it finds in a grid, from which the main window
 * can be moved to a case. check() hands the vector from DataCheck::run to the table model; the
 * grid, the counts and showCase() all read that one vector. No sorting or proxy model stands
 * between them, so a grid row number is also an index into the findings. The constructor reads
 * nothing: the list stays empty until check() is called.
 */
#include "datacheckwindow.h"

#include "datamodule2.h"
#include "dataset.h"
#include "guard.h"
#include "registercase.h"
#include "windowplacement.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

// Read-only table over a vector of findings that it owns. Rows change only as a whole, through
// setFindings().
class DataCheckModel : public QAbstractTableModel
{
  public:
    using QAbstractTableModel::QAbstractTableModel;

    // The reset makes the view drop every index it held, the current row included, so the caller
    // has to choose a current row again.
    void setFindings(std::vector<DataCheckFinding> findings)
    {
        beginResetModel();
        m_findings = std::move(findings);
        endResetModel();
    }
    const std::vector<DataCheckFinding> &findings() const { return m_findings; }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_findings.size());
    }
    // Five is the number of enumerators in DataCheckWindow::Column. A new column has to be added
    // here, in data(), and in the titles and bound of headerData() together.
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 5; }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || role != Qt::DisplayRole)
            return {};
        const DataCheckFinding &f = m_findings[size_t(index.row())];
        switch (index.column()) {
        case DataCheckWindow::KeyColumn:
            return QString::number(f.key);
        case DataCheckWindow::NoticeColumn:
            return f.notice;
        case DataCheckWindow::PatientColumn:
            return f.patient;
        case DataCheckWindow::PoisonedColumn:
            return Dataset::displayText(f.poisoned);
        case DataCheckWindow::ReasonColumn:
            return f.reason;
        }
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QAbstractTableModel::headerData(section, orientation, role);
        // The titles stand in the order of DataCheckWindow::Column, as the section number indexes
        // them directly.
        static const QString titles[] = {QStringLiteral("Код_записи"), QStringLiteral("№_извещения"),
                                         QStringLiteral("ФИО_больного"), QStringLiteral("дата_отравления"),
                                         QStringLiteral("Что проверить")};
        return section >= 0 && section < 5 ? titles[section] : QString();
    }

  private:
    std::vector<DataCheckFinding> m_findings;
};

DataCheckWindow::DataCheckWindow(TDataModule2 *dm, QWidget *mainWindow, QWidget *parent)
    : QWidget(parent, Qt::Window), m_dm(dm), m_main(mainWindow), m_model(new DataCheckModel(this))
{
    setObjectName(QStringLiteral("DataCheckWindow"));
    setWindowTitle(QStringLiteral("Проверка данных"));

    Grid = new QTableView(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setAccessibleName(QStringLiteral("Найденные случаи"));
    Grid->setModel(m_model);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->horizontalHeader()->setStretchLastSection(true);
    Grid->verticalHeader()->hide();
    CountLabel = new QLabel(this);
    CountLabel->setObjectName(QStringLiteral("CountLabel"));
    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->setWordWrap(true);
    CheckButton = new QPushButton(QStringLiteral("Проверить"), this);
    CheckButton->setObjectName(QStringLiteral("CheckButton"));
    CheckButton->setAccessibleName(CheckButton->text());
    ShowButton = new QPushButton(QStringLiteral("Показать"), this);
    ShowButton->setObjectName(QStringLiteral("ShowButton"));
    ShowButton->setAccessibleName(ShowButton->text());
    ShowButton->setEnabled(false);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(CountLabel, 1);
    buttons->addWidget(ShowButton);
    buttons->addWidget(CheckButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Grid, 1);
    layout->addWidget(StatusLabel);
    layout->addLayout(buttons);

    resize(900, 520);
    WindowPlacement::manage(this, WindowPlacement::Place::Centred);

    // check() can throw DatabaseError, and Qt does not support exceptions leaving a slot, so the
    // call goes through Guard::run.
    connect(CheckButton, &QPushButton::clicked, this, [this] { Guard::run([this] { check(); }); });
    connect(ShowButton, &QPushButton::clicked, this, [this] {
        const QModelIndex at = Grid->currentIndex();
        if (at.isValid())
            Guard::run([this, at] { showCase(at.row()); });
    });
    connect(Grid, &QTableView::doubleClicked, this,
            [this](const QModelIndex &at) { Guard::run([this, at] { showCase(at.row()); }); });
    // Connected after setModel(), which gives the view a new selection model; a link made to an
    // earlier one would miss the changes of row.
    connect(Grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &DataCheckWindow::updateShowButton);
}

const std::vector<DataCheckFinding> &DataCheckWindow::findings() const
{
    return m_model->findings();
}

void DataCheckWindow::check()
{
    StatusLabel->clear();
    // If the reading throws, the model is not touched: the previous findings and their count stay
    // on show.
    m_model->setFindings(DataCheck::run(m_dm->ADOConnection1, QDate::currentDate()));
    const auto &all = m_model->findings();
    qsizetype cases = 0;
    // Findings come sorted by key, so those of one case are adjacent and a case is counted where
    // the key changes. Keys 3, 3, 7 give three findings and two cases.
    for (size_t i = 0; i < all.size(); ++i)
        if (i == 0 || all[i].key != all[i - 1].key)
            ++cases;
    CountLabel->setText(all.empty() ? QStringLiteral("Найдено: 0")
                                    : QStringLiteral("Найдено: %1 (случаев: %2)").arg(all.size()).arg(cases));
    Grid->resizeColumnsToContents();
    Grid->horizontalHeader()->setStretchLastSection(true);
    if (!all.empty())
        Grid->setCurrentIndex(m_model->index(0, 0));
    // A model reset clears the current row without currentRowChanged, so after an empty result
    // only this call disables the button.
    updateShowButton();
}

bool DataCheckWindow::showCase(int row)
{
    const auto &all = m_model->findings();
    // Checked because the method is public and a caller may pass a row the present list does not
    // have.
    if (row < 0 || row >= int(all.size()))
        return false;
    const DataCheckFinding &f = all[size_t(row)];
    StatusLabel->clear();
    if (!moveRegisterToCase(m_dm, f.diagnosis, f.key)) {
        StatusLabel->setText(
            QStringLiteral("Случая с кодом записи %1 нет в регистре главного окна: он не отнесён ни к "
                           "одному диагнозу из списка, или его уже нет в базе.")
                .arg(f.key));
        return false;
    }
    // m_main is a QPointer, null once that window is destroyed; the register has been moved all
    // the same, so the result is still true.
    if (m_main) {
        m_main->show();
        m_main->raise();
        m_main->activateWindow();
    }
    return true;
}

void DataCheckWindow::updateShowButton()
{
    ShowButton->setEnabled(Grid->currentIndex().isValid());
}
