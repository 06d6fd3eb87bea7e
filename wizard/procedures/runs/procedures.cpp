/*
 * Builds the four procedures on the same context, archive and dialogs, and hands the prism writer
 * to the two verifications only.
 */
#include "procedures.h"

namespace trelon::wizard {

TProcedures::TProcedures(TVerificationContext& context, TVerificationRecords& records,
                         TOperatorDialogs& dialogs)
    : records_(records),
      calibration_(context, records, dialogs),
      zero_(context, records, dialogs),
      flow_(context, records, dialogs),
      volume_(context, records, dialogs) {}

void TProcedures::SetPrismWriter(const TPrismWriter& writer) {
    flow_.SetPrismWriter(writer);
    volume_.SetPrismWriter(writer);
}

}  // namespace trelon::wizard
