// Results labelled by member key, turned into a dict once the parallel work is done.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "binding/vb/convert.hpp"

namespace vorantis::binding {

// {key: value} in the order of the results; a value that is absent becomes None. If an entry
// cannot be made, the rest are released with the vector and the Python error propagates.
template <class V>
PyObject* keyed_dict(std::vector<std::pair<const std::string*, V>>&& results) {
  vb::Ref dict = vb::checked(PyDict_New());
  for (auto& [key, value] : results) {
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
