// The pages of the program, one factory each; the instrument pages take what they drive
// from the verification context, the procedures also the archive of their runs, and all
// the operator's dialogs.
#pragma once

#include "page_table.h"

namespace trelon::wizard {

class TOperatorDialogs;
class TVerificationContext;
struct TVerificationRecords;

TPageTable ProgramPages(TVerificationContext& context, TVerificationRecords& records,
                        TOperatorDialogs& dialogs);

}  // namespace trelon::wizard
