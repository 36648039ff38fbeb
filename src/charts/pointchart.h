#pragma once

#include <QChartView>
#include <QPointer>

class Dataset;
class MarkerLayer;
class QDateTimeAxis;
class QScatterSeries;
class QValueAxis;

// The tick step of an axis of whole numbers over `span`: 1, 2 or 5 times a
// power of ten, the least that keeps to about eight steps.
double wholeTickStep(double span);

// A chart of one point series bound to a dataset (DBChart1 with its Series1):
// one red diamond per row at (X field as a number, Y field's date and time).
// The series is refilled whenever the dataset opens and emptied when it
// closes; the dataset's current row is left where it was.
//
// Series1 gives the legend and the axes; its points are drawn by one item of
// our own in a single pass, since Qt Charts makes a scene item per marker and
// takes tens of seconds to fill or empty a series of 100 000 of them.
class PointChart : public QChartView
{
    Q_OBJECT
  public:
    PointChart(const QString &title, const QString &seriesName, QWidget *parent = nullptr);

    void setDataset(Dataset *dataset, const QString &xField, const QString &yField);

    // The poisoning chart's background: light blue at the bottom edge,
    // blending to white at the top.
    void setGradientBackground();
    bool hasGradientBackground() const { return m_gradient; }

    QChart *chart1() const { return m_chart; }
    // The series' points, in ascending X order.
    const QList<QPointF> &points() const;
    QScatterSeries *Series1;
    QValueAxis *BottomAxis;
    QDateTimeAxis *LeftAxis;

    // Empties the series and fills it anew from the dataset's rows.
    void refill();
    // Draws the chart as it looks on screen into `target` of the painter's
    // device, stretched to fill it in each direction. A plain background is
    // left out; the gradient is drawn.
    virtual void drawInto(QPainter *painter, const QRect &target);

  protected:
    void showEvent(QShowEvent *e) override;

  private:
    // A hidden chart over rows still being read is filled when it is first
    // looked at (shown, drawn, its points asked for), not as the program starts.
    void refillWhenSeen();
    void fillIfDue() const;
    void clearPoints();
    void setRanges(double xMin, double xMax, qint64 yMin, qint64 yMax);

    QChart *m_chart;
    MarkerLayer *m_markers;
    QPointer<Dataset> m_dataset;
    QString m_xField;
    QString m_yField;
    bool m_gradient = false;
    bool m_due = false;
};
