#pragma once

#include <QPointer>
#include <QWidget>

class Dataset;
class QLabel;
class QLineEdit;
class QPushButton;
class SqlMonitor;

// What the two chart date windows share: two typed dates, an SQL monitor and
// the chart window that the run shows.
class ChartDateWindow : public QWidget
{
    Q_OBJECT
  public:
    // The chart window; it is created before this one, and start-up hands it over.
    void setChartWindow(QWidget *chart) { m_chart = chart; }
    QWidget *chartWindow() const { return m_chart; }

  protected:
    using Statement = QString (*)(const QString &, const QString &);
    ChartDateWindow(Dataset *target, Statement statement, QWidget *parent);

    // The four steps of the button: the statement of the two typed dates run
    // through the monitor into the target query, the chart window shown, this
    // window closed. A failure stops it where it happened.
    void runAndShowChart(QLineEdit *start, QLineEdit *end, SqlMonitor *memo);
    // A line edit just wide enough for any typed date, its tooltip telling
    // both forms.
    QLineEdit *dateEdit(const char *name, const QString &text, QLabel *label);

  private:
    Dataset *m_target;
    Statement m_statement;
    QPointer<QWidget> m_chart;
};
