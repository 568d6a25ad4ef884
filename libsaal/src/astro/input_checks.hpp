// Classification of numeric inputs. NaN inputs give NaN results quietly (the caller already has a
// NaN); infinities are outside every domain and are reported.
#pragma once

#include <cmath>
#include <initializer_list>
#include <limits>

namespace saal::astro {

enum class Finiteness { Finite = 0, HasNaN = 1, HasInfinity = 2 };

inline Finiteness classify(const double* values, int count) {
  Finiteness worst = Finiteness::Finite;
  for (int k = 0; k < count; ++k) {
    if (std::isinf(values[k])) return Finiteness::HasInfinity;
    if (std::isnan(values[k])) worst = Finiteness::HasNaN;
  }
  return worst;
}

inline Finiteness classify(std::initializer_list<double> values) {
  return classify(values.begin(), static_cast<int>(values.size()));
}

inline Finiteness worse(Finiteness a, Finiteness b) { return a > b ? a : b; }

template <class... Rest>
Finiteness worse(Finiteness a, Finiteness b, Rest... rest) {
  return worse(worse(a, b), rest...);
}

inline void fill_nan(double* out, int count) {
  for (int k = 0; k < count; ++k) out[k] = std::numeric_limits<double>::quiet_NaN();
}

}  // namespace saal::astro
