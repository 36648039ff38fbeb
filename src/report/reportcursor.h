#pragma once

#include <QString>
#include <optional>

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
    std::optional<QString> displayText(const QString &field) const override;

  private:
    Dataset *m_dataset;
};

} // namespace report
