// The report macros of a channel, written from its snapshot in the order of the wizard's
// pages: the date, the project, the flowmeter setup, the flowmeter, the verification by flow
// rate and the verification by volume, each with the operator's log lines of its page. A
// value that was not computed is written as a missing argument (its cell stays empty) with a
// log line. The maker and the report made again from a record both write through here.
#pragma once

#include "report_data.h"
#include "report_workbook.h"

namespace trelon::wizard {

class TOperatorLog;

void WriteReportMacros(TReportWorkbook& book, const TChannelReport& report, TOperatorLog& log);

// "ERunNote" of an accelerated run where the template has it, else a log line.
void WriteRunNote(TReportWorkbook& book, const TChannelReport& report, TOperatorLog& log);
void WriteDateSection(TReportWorkbook& book, const TChannelReport& report);
void WriteProjectSection(TReportWorkbook& book, const TChannelReport& report, TOperatorLog& log);
void WriteSetupSection(TReportWorkbook& book, const TChannelReport& report);
void WriteFlowmeterSection(TReportWorkbook& book, const TChannelReport& report);
void WriteFlowSection(TReportWorkbook& book, const TChannelReport& report, TOperatorLog& log);
void WriteVolumeSection(TReportWorkbook& book, const TChannelReport& report, TOperatorLog& log);

}  // namespace trelon::wizard
