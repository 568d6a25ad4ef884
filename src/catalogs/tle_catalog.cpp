/*
 * Manages a catalog's map of element sets keyed by id. Adding a set replaces any entry with the
 * same id, and lookups return clones rather than the stored sets. clone copies every set, and the
 * plot data reads each set's stored state without propagating it.
 */
#include "src/catalogs/tle_catalog.hpp"

#include <utility>

#include "src/elements/tle_properties.hpp"
#include "src/foundation/cancellation.hpp"

namespace vorantis {

void tle_catalog_drop(TLECatalog& catalog) noexcept {
  catalog.name.reset();
  // tle_drop runs on each set before clear empties the map.
  for (auto& [id, tle] : catalog.tles) tle_drop(tle);
  catalog.tles.clear();
}

void TLECatalog::release() { tle_catalog_drop(*this); }

TLECatalog TLECatalog::clone() const {
  TLECatalog copy;
  copy.name = name;
  // Reserving first avoids rehashing while the copies go in.
  copy.tles.reserve(tles.size());
  for (const auto& [id, tle] : tles) copy.tles.emplace(id, tle.clone());
  return copy;
}

void tle_catalog_add(TLECatalog& catalog, TLE tle) {
  // The id is copied before the call because tle is moved into the map in that same call.
  std::string id = tle.id;
  // Assigning over an entry hands the replaced set's key back.
  catalog.tles.insert_or_assign(std::move(id), std::move(tle));
}

std::optional<TLE> tle_catalog_get_clone(const TLECatalog& catalog, const std::string& id) {
  const auto found = catalog.tles.find(id);
  if (found == catalog.tles.end()) return std::nullopt;
  return found->second.clone();
}

vb::Result<TLE> tle_catalog_item(const TLECatalog& catalog, const std::string& id) {
  std::optional<TLE> tle = tle_catalog_get_clone(catalog, id);
  // A missing id becomes a key error that names the id.
  if (!tle) return vb::key_error("Invalid key: " + id);
  return std::move(*tle);
}

// Erasing an id that is not present does nothing.
void tle_catalog_remove(TLECatalog& catalog, const std::string& id) { catalog.tles.erase(id); }

void tle_catalog_clear(TLECatalog& catalog) { catalog.tles.clear(); }

std::vector<std::string> tle_catalog_keys(const TLECatalog& catalog) {
  std::vector<std::string> keys;
  keys.reserve(catalog.tles.size());
  for (const auto& entry : catalog.tles) keys.push_back(entry.first);
  return keys;
}

OrbitPlotData tle_catalog_get_plot_data(const TLECatalog& catalog) {
  OrbitPlotData plot_data{.satellite_id = catalog.name.value_or(kUnnamedCatalogPlotId)};
  for (const auto& [id, tle] : catalog.tles) {
    // Cancellation is checked between sets.
    vb::cancellation::stop_point();
    const CartesianState state = tle_cartesian_state(tle);
    orbit_plot_data_push_state(plot_data, orbit_plot_state_at(tle.keplerian_state.epoch, as_array(state.position),
                                                              tle.keplerian_state.elements));
  }
  return plot_data;
}

}  // namespace vorantis
