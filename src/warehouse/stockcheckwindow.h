#pragma once

#include "stockbook.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QTableWidget;
class TDataModule2;

// «Проверка остатков»: the items whose stored total is not what their
// movements add up to, and those whose total lies below their minimum
// stock, with the figures. Read-only; read afresh each time it is asked for.
class StockCheckWindow : public QWidget
{
    Q_OBJECT
  public:
    explicit StockCheckWindow(TDataModule2 *dm, QWidget *parent = nullptr);

    // Checks every item; throws DatabaseError when the reading fails.
    void check();

    QLabel *MismatchLabel;
    QTableWidget *MismatchGrid;
    QLabel *ShortLabel;
    QTableWidget *ShortGrid;
    QPushButton *RereadButton;

    enum MismatchColumn { MismatchName, MismatchStored, MismatchComputed, MismatchDifference };
    enum ShortColumn { ShortName, ShortStored, ShortMinimum, ShortMissing };

  private:
    TDataModule2 *m_dm;
};
