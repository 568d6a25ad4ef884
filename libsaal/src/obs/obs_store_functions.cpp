// The exported observation store functions: ObsAddFrB3Card and ObsRemove.
#include "saal/Obs.h"

#include <memory>
#include <mutex>

#include "common/guarded_call.hpp"
#include "common/key_mode.hpp"
#include "common/last_error.hpp"
#include "obs/b3_reader.hpp"
#include "obs/obs_entry.hpp"

namespace saal::obs {
namespace {

constexpr std::string_view kAdd = "ObsAddFrB3Card";

// NoDuplicates treats two cards as one observation when they name the same satellite, sensor,
// instant and type.
bool same_observation(const B3Observation& a, const B3Observation& b) {
  return a.satellite == b.satellite && a.sensor == b.sensor && a.ds50 == b.ds50 && a.type == b.type;
}

}  // namespace
}  // namespace saal::obs

extern "C" {

SAAL_API int64_t ObsAddFrB3Card(const char* b3Card) {
  using namespace saal::obs;
  return saal::key_call(kAdd, [&]() -> int64_t {
    B3Reading reading = read_b3_card(b3Card ? std::string_view(b3Card) : std::string_view());
    if (!reading.observation) {
      saal::fail(kAdd, reading.reason);
      return 0;
    }
    auto entry = std::make_shared<const B3Observation>(std::move(*reading.observation));
    auto& store = ObsStore::instance();
    if (saal::key_mode().load() != saal::kNoDuplicates) return store.add(std::move(entry));

    // The check and the add form one step, so two equal cards loaded at once cannot both get keys.
    std::lock_guard lock(store.add_mutex());
    const int64_t loaded = store.find_key_if([&](const B3Observation& live) { return same_observation(live, *entry); });
    if (loaded != 0) {
      saal::fail(kAdd, "observation of satellite ", entry->satellite, " by sensor ", entry->sensor, " at ds50 ",
                 entry->ds50, " type ", entry->type, " is already loaded (key ", loaded,
                 ") and the key mode is NoDuplicates");
      return 0;
    }
    return store.add(std::move(entry));
  });
}

SAAL_API int32_t ObsRemove(int64_t key) {
  return saal::status_call("ObsRemove", [&]() -> int32_t {
    if (!saal::obs::ObsStore::instance().take(key)) return saal::fail("ObsRemove", "key ", key, " not found");
    return 0;
  });
}

}  // extern "C"
