#pragma once

#include "stockbook.h"

#include <QWidget>

class Dataset;
class QLabel;
class QPushButton;
class QTableWidget;
class TDataModule2;

// «Карточка складского учёта»: one item's movements in date order with the
// balance after each, and its stored total beside the one the movements add
// up to. Read-only; read afresh from the database each time it is asked for.
class StockCardWindow : public QWidget
{
    Q_OBJECT
  public:
    explicit StockCardWindow(TDataModule2 *dm, QWidget *parent = nullptr);

    // Reads the card of the current item of `items`; throws DatasetError
    // when there is none, DatabaseError when the reading fails.
    void readCurrentItem(const Dataset *items);
    // Reads the card of the item shown again.
    void reread();

    QLabel *ItemLabel;
    QLabel *CardLabel;
    QTableWidget *CardGrid;
    QLabel *ComputedLabel;
    QLabel *StoredLabel;
    QLabel *NoteLabel;
    QPushButton *RereadButton;

    enum Column { Date, Document, Number, Party, Arrived, Left, Balance, ColumnCount };

  private:
    void read(const QVariant &key);
    void fill(const StockBook::Card &card);

    TDataModule2 *m_dm;
    QVariant m_key;
};
