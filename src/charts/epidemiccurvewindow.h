#pragma once

#include "gridexport.h"

#include "epidemiccurve.h"

#include <QWidget>

class Connection;
class QChartView;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// «Эпидемическая кривая»: the cases of a typed period per week as a histogram,
// optionally stacked by the leading diagnoses, with the chart's printing and
// the table behind it saved as CSV.
class EpidemicCurveWindow : public QWidget
{
    Q_OBJECT
  public:
    explicit EpidemicCurveWindow(Connection *connection, QWidget *parent = nullptr);

    QLabel *StartLabel;
    QLineEdit *StartEdit;
    QLabel *EndLabel;
    QLineEdit *EndEdit;
    QCheckBox *ByDiagnosesBox;
    QLabel *TopLabel;
    QSpinBox *TopSpin;
    QPushButton *BuildButton;
    QChartView *Chart;
    QLineEdit *NoteEdit;
    QPushButton *PrintButton;
    QPushButton *SaveButton;

    // What the chart shows; empty before the first build.
    const EpidemicCurve::Table &table() const { return m_table; }
    // Writes the table to `path`; throws when it cannot.
    void saveTable(const QString &path) const;
    // Who is asked where «Сохранить таблицу…» saves: the file dialog, or a test.
    void setSavePathQuestion(GridExport::SavePathQuestion ask);

  public slots:
    void BuildButtonClick();
    void PrintButtonClick();
    void SaveButtonClick();

  protected:
    void showEvent(QShowEvent *event) override;

  private:
    void draw();
    // Puts the first day of every few weeks under their bars, as many as the
    // bars' width holds whole and apart.
    void labelWeeks();

    Connection *m_connection;
    EpidemicCurve::Table m_table;
    bool m_periodSet = false;
    GridExport::SavePathQuestion m_askSavePath;
};
