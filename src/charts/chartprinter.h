#pragma once

#include <QString>

class PointChart;
class QChartView;

// The text that follows the note on the second printed line.
extern const QString ChartPrintSuffix;

// Prints the chart with the user's note on one page of the current printer,
// without a dialog: the note in Arial 10 at the top-left corner of the
// printable area, the chart stretched over the middle three fifths of the
// width from one third to four fifths of the height, and the note with
// ChartPrintSuffix in Arial 12 italic 60 printer dots down. Any failure
// aborts the job, so nothing of it is printed, and is passed on. The cursor is
// the arrow afterwards, whatever happened.
void PrintChart(const QString &note, PointChart *chart);

// The same page with any chart view in the chart's place, drawn as it looks
// on screen with a plain background left out.
void PrintChart(const QString &note, QChartView *chart);
