#pragma once

#include "reportcursor.h"
#include "reportdefinition.h"
#include "reportgenerator.h"
#include "reportpage.h"
#include "reportpreview.h"

#include <QObject>
#include <QPointer>
#include <QPrinterInfo>
#include <memory>
#include <optional>

class Dataset;
class QWidget;

namespace report
{

// One report of the program (QuickRep1 of a window): its definition, the
// datasets it walks, and the two operations, Preview and Print. Both walk the
// real datasets; while one of them is generating, the user interface keeps
// running, and a further Preview or Print of the same report is ignored.
class Report : public QObject
{
    Q_OBJECT
  public:
    Report(const QString &objectName, ReportDefinition definition, QObject *parent = nullptr);
    ~Report() override;

    const ReportDefinition &definition() const { return m_definition; }

    // The report's dataset: one detail band per row.
    void setDataset(Dataset *dataset);
    void setCursor(std::unique_ptr<ReportCursor> cursor);
    // The dataset a sub-detail band walks under each detail row.
    void setSubDetailDataset(const QString &band, Dataset *dataset);
    // Where the date-time items read the time; the system clock by default.
    void setClock(ReportGenerator::Clock clock) { m_clock = std::move(clock); }

    bool isGenerating() const { return m_generating; }

    // Lays the report out from the datasets as they are now; nullopt when a
    // generation of this report is already under way. `progress` runs after
    // each row, and may let window messages through.
    std::optional<ReportPages> generate(const ReportGenerator::Progress &progress = {});

    // Generates and shows the pages in a maximised, modeless preview window,
    // returning only when it is closed; the other windows stay usable
    // meanwhile. A Preview while this report's preview is already open
    // refreshes that window and brings it to the front, returning at once.
    // False when ignored (a generation under way).
    bool preview();
    ReportPreview *previewWindow() const { return m_preview; }

    // Generates straight to the default printer (or `printer`) with the
    // report's settings and a progress window, no print dialog. With no
    // printer it throws TbError with NoPrinterMessage before anything is
    // generated. False when nothing was printed.
    bool print();
    bool print(const QPrinterInfo &printer);

  signals:
    // The preview window is up with its pages (tests and the shell use it).
    void previewShown(report::ReportPreview *window);
    void generationStarted();

  private:
    ReportGenerator::Progress lettingEventsThrough(ReportGenerator::Progress inner) const;

    ReportDefinition m_definition;
    std::unique_ptr<ReportCursor> m_cursor;
    std::vector<std::pair<QString, std::unique_ptr<ReportCursor>>> m_subCursors;
    ReportGenerator::Clock m_clock;
    bool m_generating = false;
    QPointer<ReportPreview> m_preview;
};

} // namespace report
