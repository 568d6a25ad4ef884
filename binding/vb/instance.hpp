// Python objects that wrap a record: layout, borrows of the record, object creation, extraction by
// copy and destruction.
#pragma once

#include <atomic>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "binding/vb/call_boundary.hpp"
#include "binding/vb/class_def.hpp"

namespace vb {

// Each bound record type has one description; the binding file of its module defines it.
template <class T>
ClassDef& class_def();

template <class T>
struct Bound : std::false_type {};

// Declares that a record type is bound to a Python class (put in binding/classes.hpp).
#define VB_BIND_CLASS(Type)                     \
  template <>                                   \
  struct vb::Bound<Type> : std::true_type {};   \
  template <>                                   \
  vb::ClassDef& vb::class_def<Type>();

template <class T>
inline constexpr bool is_bound_v = Bound<std::remove_cvref_t<T>>::value;

inline constexpr uint64_t kExclusive = ~uint64_t{0};

template <class T>
struct Instance {
  PyObject_HEAD
  T record;
  std::atomic<uint64_t> borrow_flag;
};

template <class T>
Instance<T>* instance_of(PyObject* object) {
  return reinterpret_cast<Instance<T>*>(object);
}

template <class T>
PyTypeObject* type_of() {
  return get_type_object(class_def<T>());
}

[[noreturn]] inline void raise_not_convertible(PyObject* object, const char* class_name) {
  raise_type_error("'" + type_qualname(object) + "' object cannot be converted to '" + class_name + "'");
}

template <class T>
Instance<T>* checked_instance(PyObject* object) {
  if (!PyObject_TypeCheck(object, type_of<T>())) raise_not_convertible(object, class_def<T>().name);
  return instance_of<T>(object);
}

// A shared borrow of the record, holding a reference to the object until released.
template <class T>
class SharedBorrow {
 public:
  explicit SharedBorrow(PyObject* object) {
    Instance<T>* instance = checked_instance<T>(object);
    uint64_t flag = instance->borrow_flag.load(std::memory_order_relaxed);
    for (;;) {
      if (flag == kExclusive) raise(runtime_error("Already mutably borrowed"));
      if (instance->borrow_flag.compare_exchange_weak(flag, flag + 1, std::memory_order_acquire)) break;
    }
    Py_INCREF(object);
    instance_ = instance;
  }
  SharedBorrow(SharedBorrow&& other) noexcept : instance_(std::exchange(other.instance_, nullptr)) {}
  SharedBorrow(const SharedBorrow&) = delete;
  SharedBorrow& operator=(const SharedBorrow&) = delete;
  SharedBorrow& operator=(SharedBorrow&&) = delete;
  ~SharedBorrow() {
    if (instance_ == nullptr) return;
    instance_->borrow_flag.fetch_sub(1, std::memory_order_release);
    Py_DECREF(reinterpret_cast<PyObject*>(instance_));
  }
  const T& get() const { return instance_->record; }
  PyObject* object() const { return reinterpret_cast<PyObject*>(instance_); }

 private:
  Instance<T>* instance_ = nullptr;
};

// The exclusive borrow of the record, for setters and methods that change their object.
template <class T>
class ExclusiveBorrow {
 public:
  explicit ExclusiveBorrow(PyObject* object) {
    Instance<T>* instance = checked_instance<T>(object);
    uint64_t expected = 0;
    if (!instance->borrow_flag.compare_exchange_strong(expected, kExclusive, std::memory_order_acquire))
      raise(runtime_error("Already borrowed"));
    Py_INCREF(object);
    instance_ = instance;
  }
  ExclusiveBorrow(ExclusiveBorrow&& other) noexcept : instance_(std::exchange(other.instance_, nullptr)) {}
  ExclusiveBorrow(const ExclusiveBorrow&) = delete;
  ExclusiveBorrow& operator=(const ExclusiveBorrow&) = delete;
  ExclusiveBorrow& operator=(ExclusiveBorrow&&) = delete;
  ~ExclusiveBorrow() {
    if (instance_ == nullptr) return;
    instance_->borrow_flag.store(0, std::memory_order_release);
    Py_DECREF(reinterpret_cast<PyObject*>(instance_));
  }
  T& get() const { return instance_->record; }
  PyObject* object() const { return reinterpret_cast<PyObject*>(instance_); }

 private:
  Instance<T>* instance_ = nullptr;
};

// A borrow that fails quietly (for operator slots that answer NotImplemented).
template <class T>
std::optional<SharedBorrow<T>> try_borrow(PyObject* object) {
  try {
    return std::optional<SharedBorrow<T>>(std::in_place, object);
  } catch (const PythonErrorSet&) {
    PyErr_Clear();
    return std::nullopt;
  }
}

// Records that own outside resources copy themselves through `clone()`, which registers the copy
// anew; plain records are copied.
template <class T>
T clone_record(const T& record) {
  if constexpr (requires { { record.clone() } -> std::same_as<T>; })
    return record.clone();
  else
    return record;
}

// Extraction by copy: an independent record owned by the caller.
template <class T>
T extract(PyObject* object) {
  SharedBorrow<T> borrow(object);
  return clone_record(borrow.get());
}

// Moves a record into a new object of `type` (the class or a Python subclass of it).
template <class T>
PyObject* new_object_of_type(PyTypeObject* type, T&& record) {
  allocfunc alloc = type->tp_alloc ? type->tp_alloc : PyType_GenericAlloc;
  PyObject* object = alloc(type, 0);
  if (object == nullptr) throw_pending();  // the record is destroyed by its owner on unwind
  Instance<T>* instance = instance_of<T>(object);
  new (&instance->record) T(std::move(record));
  new (&instance->borrow_flag) std::atomic<uint64_t>(0);
  return object;
}

template <class T>
PyObject* new_object(T&& record) {
  return new_object_of_type<T>(type_of<T>(), std::move(record));
}

template <class T>
PyObject* new_object(const T& record) {
  return new_object<T>(T(record));
}

// Destroys the record, then frees the storage with the object's own type's free function. An
// abort while releasing goes to sys.unraisablehook; a pending exception of the caller survives.
template <class T>
void dealloc(PyObject* object) noexcept {
  Instance<T>* instance = instance_of<T>(object);
  try {
    if constexpr (requires { instance->record.release(); }) instance->record.release();
  } catch (...) {
    write_unraisable_current_exception();
  }
  instance->record.~T();
  PyTypeObject* type = Py_TYPE(object);
  type->tp_free(object);
  Py_DECREF(type);
}

}  // namespace vb
