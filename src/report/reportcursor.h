#pragma once

#include <QHash>
#include <QString>
#include <optional>
#include <vector>

class Dataset;

namespace report
{

// What the generator needs of a dataset. It walks the real rows: a move here
// is a move of the dataset, and every control bound to it follows.
class ReportCursor
{
  public:
    virtual ~ReportCursor() = default;
    virtual bool active() const = 0;
    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;
    virtual int rowCount() const = 0;
    // The display text of the current row's field; nullopt when the result
    // has no such field (the item then prints nothing) or there is no row.
    virtual std::optional<QString> displayText(const QString &field) const = 0;
    // The generator's walk is over: what was kept to speed it up can go.
    virtual void walkDone() {}
};

// A ReportCursor over one of the data module's datasets.
class DatasetCursor : public ReportCursor
{
  public:
    explicit DatasetCursor(Dataset *dataset) : m_dataset(dataset) {}
    Dataset *dataset() const { return m_dataset; }

    bool active() const override;
    // A closed dataset has no first row to go to; it then reads as empty.
    void first() override;
    void next() override;
    bool eof() const override;
    int rowCount() const override;
    // Within a walk it looks each field up once and formats each date or
    // number once, as a report asks for the same few fields row after row
    // and the same dates come back in many rows.
    std::optional<QString> displayText(const QString &field) const override;
    void walkDone() override { m_columns.clear(); }

  private:
    struct Column {
        QString asked;  // the name the report uses
        QString stored; // the field's own name at `index`, to see the same field is still there
        int index = -1;
        QHash<std::pair<int, qint64>, QString> texts; // by type and value
    };
    Column &column(const QString &field) const;

    Dataset *m_dataset;
    mutable std::vector<Column> m_columns;
};

} // namespace report
