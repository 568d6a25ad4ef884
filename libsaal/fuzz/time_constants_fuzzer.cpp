// The text of a time-constants file read by libsaal's parser. A table it accepts is published and
// every conversion through it gives a finite value for a finite day count.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "saal/TimeFunc.h"
#include "time/time_constants_parser.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace saal::timescales;
  ParsedTimeConstants parsed = parse_time_constants(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed.table) {
    if (parsed.error.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  publish_table(std::move(parsed.table));
  for (double ds50 : {-40000.0, 0.0, 8000.5, 20000.25, 27033.5, 40000.0}) {
    const double tai = UTCToTAI(ds50);
    if (!std::isfinite(tai) || !std::isfinite(UTCToUT1(ds50)) || !std::isfinite(TAIToUTC(tai))) std::abort();
  }
  return 0;
}
