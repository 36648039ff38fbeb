#pragma once

#include "reportdefinition.h"
#include "reportpage.h"

#include <QWidget>

namespace report
{

// The report as designed, drawn on its paper: the margins, each band once
// in printing order with its colour, name and items (a field item shows its
// field's name, a system item what it stands for), and the page items.
ReportPage layoutDrawing(const ReportDefinition &definition);

// That drawing at its real size, for a window that hosts the report.
class ReportLayoutView : public QWidget
{
    Q_OBJECT
  public:
    explicit ReportLayoutView(const ReportDefinition &definition, QWidget *parent = nullptr);
    const ReportPage &drawing() const { return m_drawing; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    double pixelsPerMm() const { return logicalDpiX() / 25.4; }
    ReportPage m_drawing;
};

} // namespace report
