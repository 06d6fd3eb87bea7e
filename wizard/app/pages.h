// The pages of the program, one factory each; the instrument pages take what they drive
// from the verification context, and the operator's dialogs.
#pragma once

#include "page_table.h"

namespace trelon::wizard {

class TOperatorDialogs;
class TVerificationContext;

TPageTable ProgramPages(TVerificationContext& context, TOperatorDialogs& dialogs);

}  // namespace trelon::wizard
