// Operations that share one QID under different names: the same request, made by two
// operations whose rows differ only in description and logged flag. The QID is named (and
// logged or not) by whichever use registers it, the first after the binding or after a
// search has cut it away, as the port link registers a QID only then.
#pragma once

#include "register_row.h"

namespace trelon::wizard {

class TSharedQuery {
  public:
    explicit TSharedQuery(const TRegisterRow& first) : row_(first) {}

    // The one row of all uses, named as the given use for a registration it may make.
    const TRegisterRow& As(const TRegisterRow& use) {
        row_.Description = use.Description;
        row_.Logged = use.Logged;
        return row_;
    }

  private:
    TRegisterRow row_;
};

}  // namespace trelon::wizard
