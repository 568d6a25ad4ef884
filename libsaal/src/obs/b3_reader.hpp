// Reading one B3 observation card (80-column archive form). A plain function of the text, so that
// every caller (the store, the CSV conversion, a fuzzing harness) sees the same rules.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "obs/b3_observation.hpp"

namespace saal::obs {

struct B3Reading {
  std::optional<B3Observation> observation;
  // On refusal: "B3 <reason> (column(s) <a[-b]>)", the columns naming where the card is wrong.
  std::string reason;
};

// `card` is the text up to its NUL. One trailing LF, then one CR, are dropped; trailing blanks do
// not count towards the 80 columns.
B3Reading read_b3_card(std::string_view card);

}  // namespace saal::obs
