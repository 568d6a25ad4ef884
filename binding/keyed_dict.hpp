// Results labelled by member key, turned into a dict once the parallel work is done.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "binding/vb/convert.hpp"
#include "src/bodies/constellation.hpp"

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
    vb::check_signals_after(i + 1);
  }
  return dict.release();
}

// The index's keys as a tuple of str objects, made and hashed on the index's first use and kept
// on it. Dropping it takes the interpreter lock, since the index may go on any thread.
inline PyObject* index_key_strings(const MemberIndex& index) {
  if (!index.derived_keys) {
    vb::Ref keys = vb::checked(PyTuple_New(static_cast<Py_ssize_t>(index.keys.size())));
    for (std::size_t i = 0; i < index.keys.size(); ++i) {
      PyObject* key = vb::to_py(index.keys[i]);
      PyTuple_SET_ITEM(keys.get(), static_cast<Py_ssize_t>(i), key);
      if (PyObject_Hash(key) == -1) vb::throw_pending();
      vb::check_signals_after(i + 1);
    }
    index.derived_keys = std::shared_ptr<const void>(keys.release(), [](const void* tuple) {
      const PyGILState_STATE state = PyGILState_Ensure();
      Py_DECREF(static_cast<PyObject*>(const_cast<void*>(tuple)));
      PyGILState_Release(state);
    });
  }
  return static_cast<PyObject*>(const_cast<void*>(index.derived_keys.get()));
}

// As keyed_dict, for results labelled by the index's own keys in its order (one per member):
// the keys' str objects are the index's, so a catalog's keys are neither made nor hashed again
// call after call.
template <class V>
PyObject* member_keyed_dict(const MemberIndex& index, std::vector<std::pair<const std::string*, V>>&& results) {
  bool labelled_by_index = results.size() == index.keys.size();
  for (std::size_t i = 0; labelled_by_index && i < results.size(); ++i)
    labelled_by_index = results[i].first == &index.keys[i];
  if (!labelled_by_index) return keyed_dict(std::move(results));
  PyObject* keys = index_key_strings(index);
  vb::Ref dict = vb::checked(_PyDict_NewPresized(static_cast<Py_ssize_t>(results.size())));
  for (std::size_t i = 0; i < results.size(); ++i) {
    vb::Ref v = vb::Ref::steal(vb::to_py(std::move(results[i].second)));
    vb::checked_status(PyDict_SetItem(dict.get(), PyTuple_GET_ITEM(keys, static_cast<Py_ssize_t>(i)), v.get()));
    vb::check_signals_after(i + 1);
  }
  return dict.release();
}

template <class V>
PyObject* keyed_dict(vb::Result<std::vector<std::pair<const std::string*, V>>>&& results) {
  if (!results.ok()) vb::raise(results.error());
  return keyed_dict(std::move(results).value());
}

}  // namespace vorantis::binding
