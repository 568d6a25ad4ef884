// libsaal's observation store as the `obs_interface` functions reach it: B3 cards in, CSV text,
// keys, fields and the 64-slot array out. Keys are plain integers that no object owns: a loaded
// observation stays in the store until remove_ob_key hands it back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "src/foundation/outcome.hpp"

namespace vorantis {

// A card with a NUL byte is a ValueError (libsaal would read only the text before it); a card
// libsaal refuses is a RuntimeError with libsaal's text, which names the columns at fault.
vb::Result<std::string> b3_to_csv(const std::string& b3_string);
vb::Result<int64_t> load_from_b3(const std::string& b3_string);

// Silent for any key, live or not.
void remove_ob_key(int64_t obs_key);

// The field's text read as a decimal number exactly as libsaal gives it (no trimming); a text that
// is not a number (the classification letter, an absent measurand) reads as 0.0.
vb::Result<double> get_ob_field(int64_t ob_key, int32_t field_index);
vb::Result<std::vector<double>> get_ob_array(int64_t ob_key);

}  // namespace vorantis
