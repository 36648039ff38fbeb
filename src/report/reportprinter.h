#pragma once

#include "reportpage.h"

#include <QPageLayout>
#include <QPrinterInfo>
#include <QString>
#include <functional>

class QPrinter;

namespace report
{

// What every print command says when there is no printer to print on: the
// reports' print, the preview's print and the charts' print alike.
extern const QString NoPrinterMessage;

// The printer a print without a dialog goes to, the system's default one.
// Throws TbError with NoPrinterMessage when there is none.
QPrinterInfo defaultPrinter();

// The paper of the report's settings, with no margins of the printer's own:
// the pages carry their margins, and are drawn from the paper's corner.
QPageLayout pageLayoutOf(const PageSetup &setup);

// Puts a printer on the report's settings: paper, orientation, copies, all
// pages, no duplex, the tray the printer chooses.
void applySetup(QPrinter &printer, const PageSetup &setup);

// Sends the pages (those of the printer's page range, all by default) to an
// already set-up printer. Throws TbError when the printer cannot start.
// `pageDone` is called after each page.
void printPages(QPrinter &printer, const ReportPages &pages, const std::function<void(int)> &pageDone = {});

// Writes the pages as a PDF file at the report's paper size.
void exportPdf(const ReportPages &pages, const QString &path, const QString &title = {});

} // namespace report
