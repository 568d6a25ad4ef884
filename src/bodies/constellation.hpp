// A named collection of satellites keyed by text. The constellation owns its members and so their
// libsaal registrations: replacing, removing or clearing a member, and releasing the constellation,
// hand their keys back.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "src/foundation/outcome.hpp"
#include "src/bodies/satellite.hpp"
#include "src/catalogs/tle_catalog.hpp"

namespace vorantis {

// One (key, member) view per entry, in map order: the list every operation over members hands
// to the pool, so the order of its results follows the map.
using ConstMemberList = std::vector<std::pair<const std::string*, const Satellite*>>;

// What a member's propagator is to SGP4, read once so that the states of a catalog at one epoch
// need not visit every member.
struct MemberSet {
  enum Kind : uint8_t { kNoPropagator, kRegistered, kOsculating };
  Kind kind = kNoPropagator;
  int64_t key = 0;  // the set's libsaal key, when registered
};

// The members as the operations over them read the map, gathered in one walk: walking ten
// thousand scattered map nodes costs about as much as propagating them.
struct MemberIndex {
  ConstMemberList members;
  std::vector<MemberSet> sets;  // one per member, in the same order
  // The keys again, side by side, for results labelled by key that are read key after key; they
  // stay as long as the index, so as long as the map is unchanged, as the map's own keys do.
  std::vector<std::string> keys;
  // Whatever a caller derives from these keys once (the binding keeps their str objects here), so
  // that it is made once per index and dropped with it. Set and read only under that caller's
  // own lock.
  mutable std::shared_ptr<const void> derived_keys;
};

// The index of the last walk, kept until a member is added, replaced, removed or changed in
// place. Readers share the constellation, and several threads may build the index at once: the
// first walk to be published is kept and the others are dropped. No lock: a fork may come while
// a reader works, and the child must still read the constellation. Whoever changes members holds
// it alone and forgets the index.
class MemberIndexCache {
 public:
  MemberIndexCache() = default;
  ~MemberIndexCache() { forget(); }
  MemberIndexCache(const MemberIndexCache&) = delete;
  MemberIndexCache& operator=(const MemberIndexCache&) = delete;
  // The map's nodes move with it, so the index stays true of the moved map.
  MemberIndexCache(MemberIndexCache&& other) noexcept : kept_(other.kept_.exchange(nullptr)) {}
  MemberIndexCache& operator=(MemberIndexCache&& other) noexcept {
    if (this != &other) {
      forget();
      kept_.store(other.kept_.exchange(nullptr), std::memory_order_release);
    }
    return *this;
  }

  template <class Walk>
  std::shared_ptr<const MemberIndex> get(Walk&& walk) const {
    if (const Kept* kept = kept_.load(std::memory_order_acquire)) return kept->index;
    auto fresh = std::make_unique<const Kept>(Kept{std::make_shared<const MemberIndex>(walk())});
    const Kept* published = nullptr;
    if (kept_.compare_exchange_strong(published, fresh.get(), std::memory_order_acq_rel, std::memory_order_acquire))
      return fresh.release()->index;
    return published->index;
  }
  void forget() { delete kept_.exchange(nullptr, std::memory_order_acq_rel); }

 private:
  struct Kept {
    std::shared_ptr<const MemberIndex> index;
  };
  mutable std::atomic<const Kept*> kept_{nullptr};
};

struct Constellation {
  std::optional<std::string> name;
  // The key is the caller's; it is not checked against the member's own id. Whoever adds,
  // removes or changes entries other than through the functions below calls `index.forget()`.
  std::unordered_map<std::string, Satellite> satellites;
  MemberIndexCache index;

  Constellation() = default;
  Constellation(const Constellation&) = delete;
  Constellation& operator=(const Constellation&) = delete;
  Constellation(Constellation&&) noexcept = default;
  Constellation& operator=(Constellation&&) noexcept = default;

  // The name and every member registered anew.
  Constellation clone() const;
  // Every member's keys handed back; the first SGP4 removal libsaal refuses aborts after the
  // remaining members have been dropped quietly.
  void release();
};

ConstMemberList constellation_members(const Constellation& constellation);
// The list with each member's set, shared rather than copied, for the calls that run most often
// over large maps.
std::shared_ptr<const MemberIndex> constellation_member_index(const Constellation& constellation);

std::vector<std::string> constellation_keys(const Constellation& constellation);
// The member stored under the key is dropped first; the new one is stored as given.
void constellation_add(Constellation& constellation, const std::string& key, Satellite satellite);
// A copy registered anew, or absent when the key is not stored.
std::optional<Satellite> constellation_get_satellite(const Constellation& constellation, const std::string& key);
// As constellation_get_satellite, but an absent key is a KeyError "Invalid key: <key>".
vb::Result<Satellite> constellation_item(const Constellation& constellation, const std::string& key);
// An absent key is not an error.
void satellite_map_remove(Constellation& constellation, const std::string& key);
// The name stays.
void satellite_map_clear(Constellation& constellation);

// One member per set, made from a copy of the set and stored under the set's id, which is also the
// member's own id; the name is the catalog's. A set SGP4 refuses (an osculating one) is a
// ValueError naming its satellite number and id, with libsaal's text, and nothing stays registered.
vb::Result<Constellation> constellation_from_tle_catalog(const TLECatalog& catalog);

}  // namespace vorantis
