#pragma once

// What the files the dataset is defined in share among themselves (dataset.cpp:
// its operations; datasetrows.cpp: the held rows; datasetread.cpp: reading;
// datasetpost.cpp: writing; datasetdetail.cpp: following a master;
// datasetarrange.cpp: sorting and filtering). Not for use outside them.

#include "blockfetch.h"
#include "connection.h"
#include "dataset.h"

#include <QPointer>
#include <QSet>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <utility>

#include <QString>
#include <QVariant>
#include <vector>

namespace datasetimpl
{
// The ODBC driver for SQLite reports Cyrillic column names with junk after a NUL.
inline QString cleanName(QString name)
{
    const qsizetype nul = name.indexOf(QChar(0));
    if (nul >= 0)
        name.truncate(nul);
    return name;
}

inline bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    bool okA = false, okB = false;
    const double x = a.toDouble(&okA), y = b.toDouble(&okB);
    if (okA && okB)
        return x == y;
    return a.toString() == b.toString();
}

inline bool lessValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && !b.isNull();
    bool okA = false, okB = false;
    const double x = a.toDouble(&okA), y = b.toDouble(&okB);
    if (okA && okB)
        return x < y;
    return a.toString() < b.toString();
}

// Rows read while the view is being built again join it untold (the rebuild
// tells of them), however the reading ends.
class QuietAppends
{
  public:
    explicit QuietAppends(bool &flag) : m_flag(flag), m_was(std::exchange(flag, true)) {}
    ~QuietAppends() { m_flag = m_was; }
    QuietAppends(const QuietAppends &) = delete;
    QuietAppends &operator=(const QuietAppends &) = delete;

  private:
    bool &m_flag;
    bool m_was;
};

// The open datasets, for one opening to find another holding the same rows.
std::vector<Dataset *> &openDatasets();
void forget(Dataset *ds);
} // namespace datasetimpl

// Offers a dataset reading rows those that an open dataset of the same table
// on the same connection already holds: found by the table's integer key,
// taken only when byte for byte the same. Rows are never changed in place
// (a write replaces its own dataset's row), so sharing one changes nothing
// either dataset shows.
class RowSharing : public blockfetch::RowPool
{
  public:
    // withReader: the reader's own rows too (a refresh reading them again).
    explicit RowSharing(Dataset *reader, bool withReader = true) : m_reader(reader), m_withReader(withReader)
    {
    }

    void begin(const std::vector<FieldDef> &fields) override;
    const QByteArray *find(QByteArrayView row) override;
    // Looks again for the datasets holding rows of the table: one opened
    // since may hold rows that come later.
    void lookAgain();

  private:
    Dataset *m_reader;
    bool m_withReader;
    std::vector<FieldDef> m_fields;
    // A holder may close, or open again on other columns, while a reader
    // still reads: it is looked at again before each use.
    struct Holder {
        QPointer<Dataset> dataset;
        int key = -1;
        qsizetype hint = -1;
    };
    std::vector<Holder> m_holders;
    int m_fieldCount = 0;
};

// The rest of a result being read: its cursor on a reader of its own, and
// what is to be done with rows as they come.
struct Dataset::Stream {
    ReaderLease lease; // declared first: the cursor's statement goes before its connection
    blockfetch::Cursor cursor;
    RowSharing sharing;
    QString sql;
    qint64 expected = -1; // rows the result holds; -1 until counted, -2 when it cannot be
    std::future<qint64> counting;
    // Keys of rows written through another dataset before this one read
    // them: read again from the database as they come.
    QSet<QString> staleKeys;

    // The rows are fetched on a thread of the stream's own, ahead of what is
    // shown by a few parts, and taken over on the dataset's thread.
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::vector<QByteArray>> ready; // parts fetched, not yet taken
    bool ended = false;                        // no part will follow those ready
    QString failure;                           // the database's message, when fetching failed
    bool stop = false;
    std::thread worker;

    explicit Stream(Dataset *ds) : sharing(ds, false) {}
    ~Stream();
    void start();
    // Waits for a part and takes it, or (not waiting) takes every part ready:
    // what a wait brings is the same however far the fetching got.
    std::vector<std::vector<QByteArray>> take(bool wait);
    // Puts parts taken and not used back at the front, from `from` on.
    void giveBack(std::vector<std::vector<QByteArray>> &parts, size_t from);
    bool done();

  private:
    void fetchAhead();
};
