/*
 * Passes scalars through, rebuilds one-dimensional arrays as variant arrays element by element,
 * and empties arrays of more dimensions.
 */
#include "request_value.h"

namespace trelon {

TVariant ToRequestValue(const TVariant& v) {
    if (!v.IsArray()) return v;
    if (v.Dims() != 1) return TVariant();
    TVariant out = TVariant::Array(vtVariant, v.Bounds());
    for (size_t k = 0; k < v.Size(); ++k) out.Items()[k] = ToRequestValue(v.Items()[k]);
    return out;
}

}  // namespace trelon
