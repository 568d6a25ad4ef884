// The Python class TLECatalog.
#include <cstdint>

#include "binding/catalogs_classes.hpp"
#include "binding/elements_classes.hpp"
#include "binding/member_access.hpp"
#include "binding/tle_class.hpp"
#include "binding/vb/bind.hpp"
#include "binding/vb/gil_release.hpp"
#include "binding/vb/stoppable_with_gil.hpp"
#include "src/catalogs/tle_file.hpp"

namespace vorantis::binding {
namespace {

// Returns a value-initialised catalog: no sets, and a default name.
TLECatalog tle_catalog_constructor() { return TLECatalog{}; }

// The argument conversion has already registered the caller's set anew; the catalog keeps that copy.
void catalog_add(TLECatalog& self, TLE tle) { tle_catalog_add(self, std::move(tle)); }
// Delegates to tle_catalog_keys; the vector of ids is returned by value.
std::vector<std::string> catalog_keys(const TLECatalog& self) { return tle_catalog_keys(self); }
// get yields an optional, while the subscript path through catalog_item yields a vb::Result. So
// catalog[id] can report an error where get can only give an empty result.
std::optional<TLE> catalog_get(const TLECatalog& self, std::string satellite_id) {
  return tle_catalog_get_clone(self, satellite_id);
}
vb::Result<TLE> catalog_item(const TLECatalog& self, std::string satellite_id) { return tle_catalog_item(self, satellite_id); }
void catalog_remove(TLECatalog& self, std::string satellite_id) { tle_catalog_remove(self, satellite_id); }
void catalog_clear(TLECatalog& self) { tle_catalog_clear(self); }
// count is the size of the tles container, cast to int64_t for Python.
int64_t catalog_count(const TLECatalog& self) { return static_cast<int64_t>(self.tles.size()); }
// Setter for the name property; the converted string is moved in.
void set_name(TLECatalog& self, std::string name) { self.name = std::move(name); }
// A slow disk or a network file system holds no other Python thread up.
vb::Result<TLECatalog> catalog_from_tle_file(std::string file_path) {
  // file_path is captured by reference and outlives the lambda, because without_gil returns only
  // after the read finishes.
  return vb::without_gil([&] { return tle_catalog_from_tle_file(file_path); });
}
// A catalog of a million sets takes a second or more.
OrbitPlotData catalog_get_plot_data(const TLECatalog& self) {
  // Unlike from_tle_file, this keeps the GIL and runs tle_catalog_get_plot_data through
  // vb::stoppable_with_gil.
  return vb::stoppable_with_gil([&] { return tle_catalog_get_plot_data(self); });
}

}  // namespace
}  // namespace vorantis::binding

template <>
vb::ClassDef& vb::class_def<vorantis::TLECatalog>() {
  using namespace vorantis::binding;
  using C = vorantis::TLECatalog;
  // add, remove and clear are the only mutating methods. count is getter-only, and name uses
  // set_name. item_get binds catalog[satellite_id] to catalog_item.
  static vb::ClassDef& def = vb::ClassBuilder<C>("TLECatalog")
                                 .constructor<&tle_catalog_constructor>({})
                                 .method<&catalog_add>("add", {{"tle"}})
                                 .method<&catalog_keys>("keys")
                                 .method<&catalog_get>("get", {{"satellite_id"}})
                                 .method<&catalog_remove>("remove", {{"satellite_id"}})
                                 .method<&catalog_clear>("clear")
                                 .method<&catalog_get_plot_data>("get_plot_data")
                                 .static_method<&catalog_from_tle_file>("from_tle_file", {{"file_path"}})
                                 .property<&catalog_count>("count")
                                 .property<&get_member<&C::name>, &set_name>("name")
                                 .item_get<&catalog_item>("satellite_id")
                                 .done();
  return def;
}
