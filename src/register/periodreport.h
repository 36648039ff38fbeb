#pragma once

#include "reportdefinition.h"

// QuickRep1 of Form13: the poisoning cases of ADOQuery1, one line each, under
// a title with their number.
report::ReportDefinition periodReportDefinition();
