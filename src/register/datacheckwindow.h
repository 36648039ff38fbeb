#pragma once

#include "datacheck.h"

#include <QPointer>
#include <QWidget>
#include <vector>

class QLabel;
class QPushButton;
class QTableView;
class TDataModule2;
class DataCheckModel;

// «Проверка данных»: the cases of the register a careful clerk would look at
// again, one row per case and reason; «Показать» moves the main window's
// register to the chosen case. Read afresh each time it is asked for.
class DataCheckWindow : public QWidget
{
    Q_OBJECT
  public:
    // `mainWindow` is the window of the register, brought forward by «Показать».
    DataCheckWindow(TDataModule2 *dm, QWidget *mainWindow, QWidget *parent = nullptr);

    // Checks the register as of today; throws DatabaseError when the reading fails.
    void check();
    // The findings listed, in the grid's order.
    const std::vector<DataCheckFinding> &findings() const;
    // Moves the register to the case of the grid's row `row` (the diagnosis
    // list first, the cases of that diagnosis then) and brings the main
    // window forward; false, with a word in StatusLabel, when the register
    // does not hold the case.
    bool showCase(int row);

    QTableView *Grid;
    QLabel *CountLabel;
    QLabel *StatusLabel;
    QPushButton *CheckButton;
    QPushButton *ShowButton;

    enum Column { KeyColumn, NoticeColumn, PatientColumn, PoisonedColumn, ReasonColumn };

  private:
    void updateShowButton();

    TDataModule2 *m_dm;
    QPointer<QWidget> m_main;
    DataCheckModel *m_model;
};
