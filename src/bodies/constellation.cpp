#include "src/bodies/constellation.hpp"

#include "src/foundation/cancellation.hpp"

namespace vorantis {

Constellation Constellation::clone() const {
  Constellation copy;
  copy.name = name;
  copy.satellites.reserve(satellites.size());
  for (const auto& [key, satellite] : satellites) copy.satellites.emplace(key, satellite.clone());
  return copy;
}

void Constellation::release() { satellite_map_clear(*this); }

namespace {

MemberSet member_set(const Satellite& satellite) {
  if (!satellite.propagator) return {};
  if (!satellite.propagator->tle()) return {MemberSet::kOsculating, 0};
  return {MemberSet::kRegistered, satellite.propagator->tle()->key};
}

}  // namespace

std::shared_ptr<const MemberIndex> constellation_member_index(const Constellation& constellation) {
  return constellation.index.get([&] {
    MemberIndex index;
    index.members.reserve(constellation.satellites.size());
    index.sets.reserve(constellation.satellites.size());
    index.keys.reserve(constellation.satellites.size());
    for (const auto& [key, satellite] : constellation.satellites) {
      index.members.emplace_back(&key, &satellite);
      index.sets.push_back(member_set(satellite));
      index.keys.push_back(key);
    }
    return index;
  });
}

ConstMemberList constellation_members(const Constellation& constellation) {
  return constellation_member_index(constellation)->members;
}

std::vector<std::string> constellation_keys(const Constellation& constellation) {
  std::vector<std::string> keys;
  keys.reserve(constellation.satellites.size());
  for (const auto& entry : constellation.satellites) keys.push_back(entry.first);
  return keys;
}

void constellation_add(Constellation& constellation, const std::string& key, Satellite satellite) {
  auto found = constellation.satellites.find(key);
  if (found == constellation.satellites.end()) {
    constellation.index.forget();
    constellation.satellites.emplace(key, std::move(satellite));
    return;
  }
  // The replaced member leaves the map before its release can abort, and the new one is stored
  // first, so an abort leaves no half-released member behind.
  constellation.index.forget();
  Satellite replaced = std::move(found->second);
  found->second = std::move(satellite);
  replaced.release();
}

std::optional<Satellite> constellation_get_satellite(const Constellation& constellation, const std::string& key) {
  const auto found = constellation.satellites.find(key);
  if (found == constellation.satellites.end()) return std::nullopt;
  return found->second.clone();
}

vb::Result<Satellite> constellation_item(const Constellation& constellation, const std::string& key) {
  std::optional<Satellite> satellite = constellation_get_satellite(constellation, key);
  if (!satellite) return vb::key_error("Invalid key: " + key);
  return std::move(*satellite);
}

void satellite_map_remove(Constellation& constellation, const std::string& key) {
  auto found = constellation.satellites.find(key);
  if (found == constellation.satellites.end()) return;
  Satellite removed = std::move(found->second);
  constellation.index.forget();
  constellation.satellites.erase(found);
  removed.release();
}

void satellite_map_clear(Constellation& constellation) {
  std::unordered_map<std::string, Satellite> members = std::move(constellation.satellites);
  constellation.satellites.clear();
  constellation.index.forget();
  // The map's destructor drops whatever is left quietly if one release aborts.
  for (auto& [key, satellite] : members) satellite.release();
}

vb::Result<Constellation> constellation_from_tle_catalog(const TLECatalog& catalog) {
  Constellation constellation;
  constellation.name = catalog.name;
  constellation.satellites.reserve(catalog.tles.size());
  // Each member registers a copy of its set, so the catalog keeps its own. A set SGP4 refuses
  // refuses the whole call: a member left out, or one that could never give a state, would go
  // unnoticed in a catalog of thousands. The members built so far hand their keys back.
  for (const auto& [id, tle] : catalog.tles) {
    vb::cancellation::stop_point();  // the members built so far hand their keys back on the way out
    vb::Result<Satellite> member = satellite_try_from_tle(tle.clone());
    if (!member.ok()) {
      satellite_map_clear(constellation);
      return vb::value_error("satellite " + std::to_string(tle.norad_id) + " (" + id +
                             "): " + std::move(member).error().message);
    }
    constellation.satellites.emplace(id, std::move(member).value());
  }
  return constellation;
}

}  // namespace vorantis
