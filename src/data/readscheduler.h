#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <vector>

class Dataset;

// Reads the rest of the datasets' results while the program is idle, a few
// milliseconds at a time, so that a key press waits for no more than one
// part. The datasets ask it to read them as they open with rows left.
class ReadScheduler : public QObject
{
    Q_OBJECT
  public:
    static ReadScheduler &instance();

    // Rows a dataset reads as it opens (its first screen and more), and the
    // most it reads in one go afterwards.
    static int firstRows() { return s_firstRows; }
    static int batchRows() { return s_batchRows; }
    static void setRows(int first, int batch);
    // Off: nothing is read while idle, only what an operation needs (for
    // seeing a dataset with rows left unread, as in tests).
    void setBackground(bool on);
    bool background() const { return m_background; }

    bool isReading() const;
    // A reader has fetched a part: called on this object's thread.
    void wake();
    // Over the datasets reading now: rows read and rows their results hold
    // (-1 where some result is not counted yet).
    qint64 rowsRead() const;
    qint64 rowsExpected() const;
    // A line for a status bar: «Прочитано записей: 340 000 из 1 000 000»;
    // empty when nothing is being read.
    QString progressText() const;

  signals:
    void progress();
    void finished();
    // Reading while idle failed: the dataset closed (nothing it showed was
    // all of its result), and this is the database's message.
    void readFailed(const QString &message);

  private:
    friend class Dataset;
    ReadScheduler();
    void add(Dataset *ds);
    void remove(Dataset *ds);
    void step();

    static int s_firstRows;
    static int s_batchRows;
    QTimer m_timer;
    std::vector<QPointer<Dataset>> m_reading;
    bool m_background = true;
    bool m_stepping = false;
};
