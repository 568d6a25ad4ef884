// A named collection of element sets keyed by TLE id. The catalog owns its sets: replacing,
// removing or clearing an entry, and releasing the catalog, hand their keys back to libsaal.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "src/elements/orbit_plot_data.hpp"
#include "src/elements/tle.hpp"

namespace vorantis {

inline constexpr const char* kUnnamedCatalogPlotId = "TLE Catalog";

struct TLECatalog {
  std::optional<std::string> name;  // the file path for catalogs read from a file
  std::unordered_map<std::string, TLE> tles;

  TLECatalog() = default;
  TLECatalog(const TLECatalog&) = delete;
  TLECatalog& operator=(const TLECatalog&) = delete;
  TLECatalog(TLECatalog&&) noexcept = default;
  TLECatalog& operator=(TLECatalog&&) noexcept = default;

  // Every set registered anew; a refusal is an internal abort (the copies made so far go back).
  TLECatalog clone() const;
  // tle_catalog_drop.
  void release();
};

// The name, then every entry's key handed back.
void tle_catalog_drop(TLECatalog& catalog) noexcept;

// Stores the set under its id; an entry with that id is replaced and its key handed back.
void tle_catalog_add(TLECatalog& catalog, TLE tle);
// A copy of the entry under a new key, or absent when the id is not in the catalog.
std::optional<TLE> tle_catalog_get_clone(const TLECatalog& catalog, const std::string& id);
// As tle_catalog_get_clone, but an absent id is a KeyError "Invalid key: <id>".
vb::Result<TLE> tle_catalog_item(const TLECatalog& catalog, const std::string& id);
// An absent id is not an error.
void tle_catalog_remove(TLECatalog& catalog, const std::string& id);
void tle_catalog_clear(TLECatalog& catalog);
std::vector<std::string> tle_catalog_keys(const TLECatalog& catalog);

// One sample per set from its stored mean elements at its own epoch (no propagation), in map
// order; the id is the catalog's name, or "TLE Catalog" when it has none.
OrbitPlotData tle_catalog_get_plot_data(const TLECatalog& catalog);

}  // namespace vorantis
