// The pages of the program, one factory each; the instrument pages take what they drive
// from the verification context, the procedure pages their run of the program's procedures
// (the flowmeter setup page the two its commands start), and the pages that ask the operator
// the dialogs. Making the prism page sets the procedures' prism writer to it. The report
// page makes the report with the making given (none: no report is made).
#pragma once

#include "page_table.h"
#include "report_steps.h"

namespace trelon::wizard {

class TOperatorDialogs;
class TProcedures;
class TVerificationContext;

TPageTable ProgramPages(TVerificationContext& context, TOperatorDialogs& dialogs,
                        TProcedures& procedures, TReportMaking making = {});

}  // namespace trelon::wizard
