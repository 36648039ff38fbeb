#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

// One statement a window ran through its SQL monitor.
struct StatementRecord {
    QDateTime at;
    QString window; // the window's caption
    QString statement;
    std::optional<int> rows; // the rows it opened with; none when it failed
    QString error;           // the message the user saw when it failed
};

// The statements run on the connection during this run of the program, kept
// in memory only and never written anywhere by themselves. The oldest go
// once there are Capacity of them: a desk scrolls back a day, not a year.
class StatementHistory : public QObject
{
    Q_OBJECT
  public:
    static constexpr int Capacity = 1000;

    explicit StatementHistory(QObject *parent = nullptr) : QObject(parent) {}

    void recordRows(const QString &window, const QString &statement, int rows);
    void recordFailure(const QString &window, const QString &statement, const QString &error);

    // Oldest first.
    const QList<StatementRecord> &entries() const { return m_entries; }
    // Every entry has a number of its own, counted from the first statement
    // of the run: entries()[i] is number firstNumber() + i.
    qint64 firstNumber() const { return m_dropped; }

  signals:
    void recorded();

  private:
    void append(StatementRecord record);

    QList<StatementRecord> m_entries;
    qint64 m_dropped = 0;
};
