// A named collection of satellites keyed by text. The constellation owns its members and so their
// libsaal registrations: replacing, removing or clearing a member, and releasing the constellation,
// hand their keys back.
#pragma once

#include <memory>
#include <mutex>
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

// The member list of the last walk of the map. Walking ten thousand scattered map nodes costs
// about as much as propagating them, so the walk is kept until a member is added or removed.
// Readers share the constellation (several threads may build the list at once, hence the lock);
// whoever adds or removes members holds it alone and forgets the list.
class MemberListCache {
 public:
  MemberListCache() = default;
  MemberListCache(const MemberListCache&) = delete;
  MemberListCache& operator=(const MemberListCache&) = delete;
  // The map's nodes move with it, so the list stays true of the moved map.
  MemberListCache(MemberListCache&& other) noexcept : list_(std::move(other.list_)) {}
  MemberListCache& operator=(MemberListCache&& other) noexcept {
    list_ = std::move(other.list_);
    return *this;
  }

  template <class Walk>
  std::shared_ptr<const ConstMemberList> get(Walk&& walk) const {
    std::lock_guard lock(mutex_);
    if (!list_) list_ = std::make_shared<const ConstMemberList>(walk());
    return list_;
  }
  void forget() { list_.reset(); }

 private:
  mutable std::mutex mutex_;
  mutable std::shared_ptr<const ConstMemberList> list_;
};

struct Constellation {
  std::optional<std::string> name;
  // The key is the caller's; it is not checked against the member's own id. Whoever adds or
  // removes entries other than through the functions below calls `members.forget()`.
  std::unordered_map<std::string, Satellite> satellites;
  MemberListCache members;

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
// The same list, shared rather than copied, for the calls that run most often over large maps.
std::shared_ptr<const ConstMemberList> constellation_member_list(const Constellation& constellation);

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
