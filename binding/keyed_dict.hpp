// Results labelled by member key, turned into a dict once the parallel work is done.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "binding/vb/convert.hpp"

namespace vorantis::binding {

// {key: value} in the order of the results; a value that is absent becomes None. If an entry
// cannot be made, the rest are released with the vector and the Python error propagates.
template <class V>
PyObject* keyed_dict(std::vector<std::pair<const std::string*, V>>&& results) {
  // Sized once for all entries: a catalog's dict would otherwise be rebuilt a dozen times as it grows.
  vb::Ref dict = vb::checked(_PyDict_NewPresized(static_cast<Py_ssize_t>(results.size())));
  // The keys live in the constellation's scattered map nodes; reading a few ahead overlaps the misses.
  constexpr std::size_t kKeysAhead = 8;
  for (std::size_t i = 0; i < results.size(); ++i) {
    if (i + kKeysAhead < results.size()) {
      // A short key's text is stored inside the string, which may straddle two lines.
      const char* ahead = reinterpret_cast<const char*>(results[i + kKeysAhead].first);
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + sizeof(std::string) - 1);
    }
    auto& [key, value] = results[i];
    vb::Ref k = vb::Ref::steal(vb::to_py(*key));
    vb::Ref v = vb::Ref::steal(vb::to_py(std::move(value)));
    vb::checked_status(PyDict_SetItem(dict.get(), k.get(), v.get()));
  }
  return dict.release();
}

template <class V>
PyObject* keyed_dict(vb::Result<std::vector<std::pair<const std::string*, V>>>&& results) {
  if (!results.ok()) vb::raise(results.error());
  return keyed_dict(std::move(results).value());
}

}  // namespace vorantis::binding
