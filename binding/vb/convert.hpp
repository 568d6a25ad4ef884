// Conversions between Python objects and the internal values bodies take and return.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "binding/vb/instance.hpp"
#include "binding/vb/signature.hpp"

namespace vb {

// ---- Python -> internal --------------------------------------------------------------------

double float_from_py(PyObject* value);
int64_t int64_from_py(PyObject* value);
int32_t int32_from_py(PyObject* value);
uint64_t uint64_from_py(PyObject* value);
bool bool_from_py(PyObject* value);
std::string text_from_py(PyObject* value);
std::array<double, 3> three_floats_from_py(PyObject* value);
// The sequence check of list arguments: a str is refused, a non-sequence too. Returns the length
// hint (0 when it cannot be read).
Py_ssize_t check_list_argument(PyObject* value);

template <class T>
struct FromPy;

template <>
struct FromPy<double> {
  static double convert(PyObject* v) { return float_from_py(v); }
};
template <>
struct FromPy<int32_t> {
  static int32_t convert(PyObject* v) { return int32_from_py(v); }
};
template <>
struct FromPy<int64_t> {
  static int64_t convert(PyObject* v) { return int64_from_py(v); }
};
template <>
struct FromPy<uint64_t> {
  static uint64_t convert(PyObject* v) { return uint64_from_py(v); }
};
template <>
struct FromPy<bool> {
  static bool convert(PyObject* v) { return bool_from_py(v); }
};
template <>
struct FromPy<std::string> {
  static std::string convert(PyObject* v) { return text_from_py(v); }
};
template <>
struct FromPy<std::array<double, 3>> {
  static std::array<double, 3> convert(PyObject* v) { return three_floats_from_py(v); }
};
template <class T>
struct FromPy<std::optional<T>> {
  static std::optional<T> convert(PyObject* v) {
    if (v == nullptr || v == Py_None) return std::nullopt;
    return FromPy<T>::convert(v);
  }
};
template <class T>
struct FromPy<std::vector<T>> {
  static std::vector<T> convert(PyObject* v) {
    std::vector<T> items;
    items.reserve(static_cast<std::size_t>(check_list_argument(v)));
    Ref iterator = checked(PyObject_GetIter(v));
    while (PyObject* raw = PyIter_Next(iterator.get())) {
      Ref item = Ref::steal(raw);
      items.push_back(FromPy<T>::convert(item.get()));
      check_signals_after(items.size());
    }
    if (PyErr_Occurred()) throw PythonErrorSet{};
    return items;
  }
};
// A raw borrowed object, for binding-level bodies that inspect it themselves.
template <>
struct FromPy<PyObject*> {
  static PyObject* convert(PyObject* v) { return v; }
};
// Bound records by value: extraction by copy.
template <class T>
  requires is_bound_v<T>
struct FromPy<T> {
  static T convert(PyObject* v) { return extract<T>(v); }
};

// Holds one converted argument for the duration of a call. `const T&` of a bound class borrows
// the object for the call; everything else is converted into an owned value.
template <class P>
class ArgHolder {
  using Value = std::remove_cvref_t<P>;

 public:
  ArgHolder(PyObject* object, const char* name) : value_(convert_named(object, name)) {}
  decltype(auto) get() {
    if constexpr (std::is_lvalue_reference_v<P>)
      return static_cast<P>(value_);
    else
      return std::move(value_);
  }

 private:
  static Value convert_named(PyObject* object, const char* name) {
    try {
      return FromPy<Value>::convert(object);
    } catch (const PythonErrorSet&) {
      rewrap_argument_error(name);
      throw;
    }
  }
  Value value_;
};

template <class T>
  requires is_bound_v<T>
class ArgHolder<const T&> {
 public:
  ArgHolder(PyObject* object, const char* name) : borrow_(borrow_named(object, name)) {}
  const T& get() { return borrow_.get(); }

 private:
  static SharedBorrow<T> borrow_named(PyObject* object, const char* name) {
    try {
      return SharedBorrow<T>(object);
    } catch (const PythonErrorSet&) {
      rewrap_argument_error(name);
      throw;
    }
  }
  SharedBorrow<T> borrow_;
};

// ---- internal -> Python --------------------------------------------------------------------

PyObject* to_py(double value);
PyObject* to_py(bool value);
PyObject* to_py(const std::string& value);
PyObject* to_py(std::string_view value);
PyObject* to_py(const char* value);
PyObject* none();

template <class I>
  requires(std::is_integral_v<I> && !std::is_same_v<I, bool>)
PyObject* to_py(I value) {
  PyObject* out = std::is_signed_v<I> ? PyLong_FromLongLong(static_cast<long long>(value))
                                      : PyLong_FromUnsignedLongLong(static_cast<unsigned long long>(value));
  if (out == nullptr) throw_pending();
  return out;
}

inline PyObject* to_py(Ref&& value) {
  if (!value) throw_pending();
  return value.release();
}

// A raw result of a binding-level body: a new reference, or null with an error pending. Without
// this overload the pointer would quietly convert to bool (True) and leak the object.
inline PyObject* to_py(PyObject* value) {
  if (value == nullptr) throw_pending();
  return value;
}

template <class T>
  requires is_bound_v<T>
PyObject* to_py(T&& value) {
  return new_object<std::remove_cvref_t<T>>(std::remove_cvref_t<T>(std::forward<T>(value)));
}

template <class T>
PyObject* to_py(std::optional<T>&& value);
template <class T>
PyObject* to_py(std::vector<T>&& values);
template <class... T>
PyObject* to_py(std::tuple<T...>&& values);
template <class A, class B>
PyObject* to_py(std::pair<A, B>&& values);
template <class K, class V, class C>
PyObject* to_py(std::map<K, V, C>&& values);

template <class T>
PyObject* to_py(std::optional<T>&& value) {
  if (!value) return none();
  return to_py(std::move(*value));
}

template <class T>
PyObject* to_py(std::vector<T>&& values) {
  Ref list = checked(PyList_New(static_cast<Py_ssize_t>(values.size())));
  for (std::size_t i = 0; i < values.size(); ++i) {
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), to_py(std::move(values[i])));
    check_signals_after(i + 1);
  }
  return list.release();
}

template <class... T>
PyObject* to_py(std::tuple<T...>&& values) {
  Ref tuple = checked(PyTuple_New(sizeof...(T)));
  std::apply(
      [&](auto&... items) {
        Py_ssize_t i = 0;
        ((PyTuple_SET_ITEM(tuple.get(), i++, to_py(std::move(items)))), ...);
      },
      values);
  return tuple.release();
}

template <class A, class B>
PyObject* to_py(std::pair<A, B>&& values) {
  return to_py(std::tuple<A, B>(std::move(values.first), std::move(values.second)));
}

template <class K, class V, class C>
PyObject* to_py(std::map<K, V, C>&& values) {
  Ref dict = checked(PyDict_New());
  std::size_t done = 0;
  for (auto& [key, value] : values) {
    Ref k = Ref::steal(to_py(K(key)));
    Ref v = Ref::steal(to_py(std::move(value)));
    checked_status(PyDict_SetItem(dict.get(), k.get(), v.get()));
    check_signals_after(++done);
  }
  return dict.release();
}

// Converts a body's result (a value, a Result, or nothing) into a new reference.
template <class R>
PyObject* result_to_py(R&& result) {
  using Plain = std::remove_cvref_t<R>;
  if constexpr (IsResult<Plain>::value) {
    if (!result.ok()) raise(result.error());
    if constexpr (std::is_void_v<typename IsResult<Plain>::value_type>)
      return none();
    else
      return to_py(std::move(result).value());
  } else {
    if constexpr (std::is_lvalue_reference_v<R>)
      return to_py(Plain(result));
    else
      return to_py(std::move(result));
  }
}

}  // namespace vb
