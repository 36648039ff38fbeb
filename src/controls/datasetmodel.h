#pragma once

#include "datasource.h"

#include <QAbstractTableModel>
#include <QColor>
#include <functional>
#include <optional>

class DataLink;
class DataSource;

// The rows of a data source's dataset as a table, read in place: one row per
// shown row, one column per field in field order, titled with the field name.
// Only the counts are kept, so that row changes can be announced correctly.
class DatasetModel : public QAbstractTableModel
{
    Q_OBJECT
  public:
    // How a row stands out from the others: its cells' background and the
    // tooltip over them.
    struct RowDecoration {
        QColor background;
        QString toolTip;
    };
    // Asked for a row of the dataset (its shown index) each time one of its
    // cells is drawn or hovered; none leaves the row plain.
    using RowDecorator = std::function<std::optional<RowDecoration>(const Dataset &dataset, int row)>;

    explicit DatasetModel(QObject *parent = nullptr);

    void setDataSource(DataSource *source);
    DataSource *dataSource() const;
    // The open dataset, else null.
    Dataset *dataset() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The row marked as current in the vertical header, with the state its
    // symbol shows; -1 marks none. Set by the grid when it catches up.
    void setMarker(int row, DatasetState state);
    int markerRow() const { return m_markerRow; }
    static QString markerText(DatasetState state);

    void setRowDecorator(RowDecorator decorator);

  private:
    void reset();
    void insertRow(int index);
    void appendRows(int first, int count);
    void removeRow(int index);
    void changeRow(int index);
    void announceMarker(int row);
    int datasetRow(int row) const;

    DataLink *m_link;
    int m_rows = 0;
    int m_columns = 0;
    // While a change is being announced, rows from m_shiftFrom on are found
    // m_shift rows further in the dataset, which has already changed.
    int m_shiftFrom = -1;
    int m_shift = 0;
    int m_markerRow = -1;
    DatasetState m_markerState = DatasetState::Inactive;
    RowDecorator m_decorator;
};
