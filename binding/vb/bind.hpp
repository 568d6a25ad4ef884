// Entries built from plain C++ bodies: module functions, methods, static methods, properties,
// constructors and operator slots. The borrow of `self` follows the body's first parameter:
// `const T&` takes the shared borrow, `T&` the exclusive one. Other parameters: `const U&` of a
// bound class borrows that object for the call; any other type is converted into an owned value.
#pragma once

#include <initializer_list>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "binding/vb/convert.hpp"

namespace vb {

// Only plain function pointers are specialised, with and without noexcept. A lambda or member
// pointer given as an entry body therefore fails to compile here.
template <class F>
struct FnTraits;
template <class R, class... A>
struct FnTraits<R (*)(A...)> {
  using Result = R;
  using Args = std::tuple<A...>;
  static constexpr std::size_t arity = sizeof...(A);
};
// Since C++17 noexcept is part of the function type, so it needs its own specialisation; it
// inherits everything from the plain one.
template <class R, class... A>
struct FnTraits<R (*)(A...) noexcept> : FnTraits<R (*)(A...)> {};

// Drops the first element of a tuple. Methods use it to strip their `self` parameter before the
// remaining parameters are matched to Python arguments.
template <class Tuple>
struct TupleTail;
template <class Head, class... Tail>
struct TupleTail<std::tuple<Head, Tail...>> {
  using type = std::tuple<Tail...>;
};

// The signature of entry F, set when the entry is registered (before it can be called).
template <auto F>
struct EntrySignature {
  // There is one slot per distinct F, so registering the same body twice overwrites the first
  // record. The trampolines dereference it without a null check.
  static inline Signature* value = nullptr;
};

template <class Args, std::size_t... I>
auto convert_arguments(PyObject** slots, const Signature& s, std::index_sequence<I...>) {
  // Braced initialisation converts left to right; a failure destroys what was converted.
  return std::tuple<ArgHolder<std::tuple_element_t<I, Args>>...>{
      ArgHolder<std::tuple_element_t<I, Args>>(slots[I], s.params[I].name)...};
}

// A `std::nullptr_t` Self marks a free or static entry, so the body gets only the converted
// arguments. Otherwise the borrowed object comes first.
template <auto F, class Self, class Holders>
PyObject* invoke(Self&& self, Holders& holders) {
  using R = typename FnTraits<decltype(F)>::Result;
  return std::apply(
      [&](auto&... h) -> PyObject* {
        if constexpr (std::is_void_v<R>) {
          if constexpr (std::is_same_v<std::remove_cvref_t<Self>, std::nullptr_t>)
            F(h.get()...);
          else
            F(self, h.get()...);
          // A void body becomes Python None.
          return none();
        } else if constexpr (std::is_same_v<std::remove_cvref_t<Self>, std::nullptr_t>) {
          return result_to_py(F(h.get()...));
        } else {
          return result_to_py(F(self, h.get()...));
        }
      },
      holders);
}

// The borrow of `self` that a body whose first parameter is P takes.
template <class P>
auto borrow_self(PyObject* self) {
  using T = std::remove_cvref_t<P>;
  // Only a const-qualified referent picks the shared borrow. For example, `const TLE&` gives
  // SharedBorrow<TLE>, while `TLE&` gives ExclusiveBorrow<TLE>.
  if constexpr (std::is_const_v<std::remove_reference_t<P>>)
    return SharedBorrow<T>(self);
  else
    return ExclusiveBorrow<T>(self);
}

// ---- trampolines ---------------------------------------------------------------------------

template <auto F>
PyObject* function_fastcall(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  return call_boundary([&]() -> PyObject* {
    using Args = typename FnTraits<decltype(F)>::Args;
    constexpr std::size_t n = std::tuple_size_v<Args>;
    const Signature& s = *EntrySignature<F>::value;
    // The array has at least one element, because a zero-length array is ill-formed in C++.
    PyObject* slots[n > 0 ? n : 1];
    // Positional and keyword arguments are placed into the slots in signature order.
    parse_fastcall(s, args, nargs, kwnames, slots);
    auto holders = convert_arguments<Args>(slots, s, std::make_index_sequence<n>{});
    return invoke<F>(nullptr, holders);
  });
}

template <auto F>
PyObject* function_noargs(PyObject*, PyObject*) noexcept {
  return call_boundary([&]() -> PyObject* {
    std::tuple<> holders;
    return invoke<F>(nullptr, holders);
  });
}

template <auto F>
PyObject* method_fastcall(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  return call_boundary([&]() -> PyObject* {
    using All = typename FnTraits<decltype(F)>::Args;
    using Args = typename TupleTail<All>::type;
    constexpr std::size_t n = std::tuple_size_v<Args>;
    const Signature& s = *EntrySignature<F>::value;
    PyObject* slots[n > 0 ? n : 1];
    parse_fastcall(s, args, nargs, kwnames, slots);
    // `self` is borrowed before the arguments are converted. The borrow is therefore held during
    // conversion and is released after the holders are destroyed.
    auto borrow = borrow_self<std::tuple_element_t<0, All>>(self);
    auto holders = convert_arguments<Args>(slots, s, std::make_index_sequence<n>{});
    return invoke<F>(borrow.get(), holders);
  });
}

// Used for methods whose body takes only `self`, which are registered as METH_NOARGS.
template <auto F>
PyObject* method_noargs(PyObject* self, PyObject*) noexcept {
  return call_boundary([&]() -> PyObject* {
    using All = typename FnTraits<decltype(F)>::Args;
    auto borrow = borrow_self<std::tuple_element_t<0, All>>(self);
    std::tuple<> holders;
    return invoke<F>(borrow.get(), holders);
  });
}

// `type` is the class being instantiated, which can be a subclass when the class is subclassable.
// A body returning a Result has its error raised; otherwise the record is moved straight into the
// new object.
template <class T, auto F>
PyObject* constructor_entry(PyTypeObject* type, PyObject* args, PyObject* kwargs) noexcept {
  return call_boundary([&]() -> PyObject* {
    using Args = typename FnTraits<decltype(F)>::Args;
    constexpr std::size_t n = std::tuple_size_v<Args>;
    const Signature& s = *EntrySignature<F>::value;
    PyObject* slots[n > 0 ? n : 1];
    // tp_new receives an argument tuple and a keyword dict, not the fastcall vector.
    parse_tuple_dict(s, args, kwargs, slots);
    auto holders = convert_arguments<Args>(slots, s, std::make_index_sequence<n>{});
    auto record = std::apply([&](auto&... h) { return F(h.get()...); }, holders);
    if constexpr (IsResult<decltype(record)>::value) {
      if (!record.ok()) raise(record.error());
      return new_object_of_type<T>(type, std::move(record).value());
    } else {
      return new_object_of_type<T>(type, std::move(record));
    }
  });
}

template <auto Get>
PyObject* getter_entry(PyObject* self, void*) noexcept {
  return call_boundary([&]() -> PyObject* {
    using All = typename FnTraits<decltype(Get)>::Args;
    auto borrow = borrow_self<std::tuple_element_t<0, All>>(self);
    return result_to_py(Get(borrow.get()));
  });
}

template <auto Set>
int setter_entry(PyObject* self, PyObject* value, void* closure) noexcept {
  return call_boundary_int([&]() -> int {
    // A null value means `del obj.attr`.
    if (value == nullptr) raise({ErrorKind::AttributeError, "can't delete attribute"});
    using All = typename FnTraits<decltype(Set)>::Args;
    using V = std::tuple_element_t<1, All>;
    // The new value is converted before `self` is borrowed.
    ArgHolder<V> converted(value, static_cast<const char*>(closure));
    auto borrow = borrow_self<std::tuple_element_t<0, All>>(self);
    using R = typename FnTraits<decltype(Set)>::Result;
    // A body returning a Result has its error raised. Any other return value is discarded.
    if constexpr (IsResult<R>::value) {
      auto result = Set(borrow.get(), converted.get());
      if (!result.ok()) raise(result.error());
    } else {
      Set(borrow.get(), converted.get());
    }
    return 0;
  });
}

// repr and str reuse the getter path, so F takes only `self`; no closure is passed.
template <auto F>
PyObject* unary_text_slot(PyObject* self) noexcept {
  return getter_entry<F>(self, nullptr);
}

template <auto F>
PyObject* nb_int_slot(PyObject* self) noexcept {
  return getter_entry<F>(self, nullptr);
}

// Binary operator and comparison slots: F(const T&, PyObject* other[, int op]) -> PyObject*
// (a new reference, or NotImplemented). When `self` is not a usable T, NotImplemented.
template <class T, auto F>
PyObject* binary_slot(PyObject* left, PyObject* right) noexcept {
  return call_boundary([&]() -> PyObject* {
    // For nb_add and nb_subtract CPython also calls this slot when the T is the right operand,
    // e.g. `3 + obj`. In that case `left` is not a T and NotImplemented lets Python try other
    // options.
    auto self = try_borrow<T>(left);
    if (!self) return Ref::borrow(Py_NotImplemented).release();
    return F(self->get(), right);
  });
}

template <class T, auto F>
PyObject* richcompare_slot(PyObject* left, PyObject* right, int op) noexcept {
  return call_boundary([&]() -> PyObject* {
    auto self = try_borrow<T>(left);
    if (!self) return Ref::borrow(Py_NotImplemented).release();
    return F(self->get(), right, op);
  });
}

// Gives a new reference to NotImplemented, for bodies of binary and comparison slots to return.
inline PyObject* not_implemented() { return Ref::borrow(Py_NotImplemented).release(); }

template <auto F>
PyObject* subscript_slot(PyObject* self, PyObject* key) noexcept {
  return call_boundary([&]() -> PyObject* {
    using All = typename FnTraits<decltype(F)>::Args;
    auto borrow = borrow_self<std::tuple_element_t<0, All>>(self);
    // The key's conversion errors are reported under the name registered by `item_get`.
    ArgHolder<std::tuple_element_t<1, All>> k(key, EntrySignature<F>::value->params[0].name);
    return result_to_py(F(borrow.get(), k.get()));
  });
}

template <auto F>
int ass_subscript_slot(PyObject* self, PyObject* key, PyObject* value) noexcept {
  return call_boundary_int([&]() -> int {
    // Deleting an item always raises NotImplementedError.
    if (value == nullptr) raise({ErrorKind::NotImplementedError, "can't delete item"});
    using All = typename FnTraits<decltype(F)>::Args;
    const Signature& s = *EntrySignature<F>::value;
    // As in `setter_entry`, key and value are converted before `self` is borrowed.
    ArgHolder<std::tuple_element_t<1, All>> k(key, s.params[0].name);
    ArgHolder<std::tuple_element_t<2, All>> v(value, s.params[1].name);
    auto borrow = borrow_self<std::tuple_element_t<0, All>>(self);
    using R = typename FnTraits<decltype(F)>::Result;
    if constexpr (IsResult<R>::value) {
      auto result = F(borrow.get(), k.get(), v.get());
      if (!result.ok()) raise(result.error());
    } else {
      F(borrow.get(), k.get(), v.get());
    }
    return 0;
  });
}

// ---- descriptions --------------------------------------------------------------------------

// Makes the signature record of entry F (kept for the life of the process) and its doc text.
template <auto F>
const char* register_signature(const char* function, const char* class_name, std::initializer_list<Param> params,
                               std::size_t required, bool with_self) {
  // A null class name is stored as an empty string. `required` is kept as given, so static methods
  // can leave trailing parameters optional.
  auto* s = new Signature{function, class_name ? class_name : "", std::vector<Param>(params), required};
  EntrySignature<F>::value = s;
  // The doc text begins with the name, the text signature and the "\n--\n\n" marker. CPython reads
  // that leading part as `__text_signature__`.
  auto* doc = new std::string(std::string(function) + s->text_signature(with_self) + "\n--\n\n");
  return doc->c_str();
}

// Every parameter counts as required.
inline std::size_t all_required(std::initializer_list<Param> params) { return params.size(); }

template <class T>
class ClassBuilder {
 public:
  explicit ClassBuilder(const char* name) {
    def_ = new ClassDef;  // lives for the process
    def_->name = name;
    // Each Python object of this class is allocated with room for an Instance<T>.
    def_->basic_size = static_cast<Py_ssize_t>(sizeof(Instance<T>));
    def_->dealloc = &dealloc<T>;
  }

  ClassBuilder& subclassable() {
    def_->subclassable = true;
    return *this;
  }

  template <auto F>
  ClassBuilder& constructor(std::initializer_list<Param> params) {
    // Every constructor parameter is required, and the text signature omits `self`.
    auto* s = new Signature{"__new__", def_->name, std::vector<Param>(params), params.size()};
    EntrySignature<F>::value = s;
    auto* text = new std::string(s->text_signature(false));
    // Kept so `build_class_doc` can put the constructor signature in the class docstring.
    def_->constructor_signature = text->c_str();
    def_->constructor = &constructor_entry<T, F>;
    return *this;
  }

  template <auto F>
  ClassBuilder& method(const char* name, std::initializer_list<Param> params = {}) {
    const char* doc = register_signature<F>(name, def_->name, params, params.size(), true);
    // Arity 1 means the body takes only `self`, so it gets METH_NOARGS. The fastcall trampoline's
    // signature differs from PyCFunction, so it is cast through a generic function pointer; the
    // METH_FASTCALL flag tells CPython how to call it.
    if constexpr (FnTraits<decltype(F)>::arity == 1)
      def_->methods.push_back({name, reinterpret_cast<PyCFunction>(&method_noargs<F>), METH_NOARGS, doc});
    else
      def_->methods.push_back({name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&method_fastcall<F>)),
                               METH_FASTCALL | METH_KEYWORDS, doc});
    return *this;
  }

  template <auto F>
  ClassBuilder& static_method(const char* name, std::initializer_list<Param> params = {},
                              std::size_t required = static_cast<std::size_t>(-1)) {
    // The all-ones value is a sentinel for "every parameter required". For example, three params
    // with required = 2 records two as required.
    if (required == static_cast<std::size_t>(-1)) required = params.size();
    const char* doc = register_signature<F>(name, def_->name, params, required, false);
    // With no parameters at all the static method is registered as METH_NOARGS.
    if constexpr (FnTraits<decltype(F)>::arity == 0)
      def_->methods.push_back({name, reinterpret_cast<PyCFunction>(&function_noargs<F>), METH_NOARGS | METH_STATIC, doc});
    else
      def_->methods.push_back({name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&function_fastcall<F>)),
                               METH_FASTCALL | METH_KEYWORDS | METH_STATIC, doc});
    return *this;
  }

  template <auto Get>
  ClassBuilder& property(const char* name) {
    // With a null setter, assigning to this property from Python raises AttributeError.
    def_->properties.push_back({name, &getter_entry<Get>, nullptr, nullptr, nullptr});
    return *this;
  }

  // `value_name` is the name the setter reports conversion errors under.
  template <auto Get, auto Set>
  ClassBuilder& property(const char* name, const char* value_name = nullptr) {
    // The closure carries `value_name`, or the property name, and `setter_entry` uses it when
    // reporting conversion errors.
    def_->properties.push_back(
        {name, &getter_entry<Get>, &setter_entry<Set>, nullptr, const_cast<char*>(value_name ? value_name : name)});
    return *this;
  }

  // A property that can be replaced but not read back (reading it raises CPython's AttributeError).
  template <auto Set>
  ClassBuilder& write_only_property(const char* name, const char* value_name = nullptr) {
    def_->properties.push_back(
        {name, nullptr, &setter_entry<Set>, nullptr, const_cast<char*>(value_name ? value_name : name)});
    return *this;
  }

  template <auto F>
  ClassBuilder& repr() {
    // Slot entries are collected here and copied into the type spec by `create_type_object`.
    def_->slots.push_back({Py_tp_repr, reinterpret_cast<void*>(&unary_text_slot<F>)});
    return *this;
  }
  template <auto F>
  ClassBuilder& str() {
    def_->slots.push_back({Py_tp_str, reinterpret_cast<void*>(&unary_text_slot<F>)});
    return *this;
  }
  template <auto F>
  ClassBuilder& int_slot() {
    def_->slots.push_back({Py_nb_int, reinterpret_cast<void*>(&nb_int_slot<F>)});
    return *this;
  }
  template <auto F>
  ClassBuilder& richcompare() {
    def_->slots.push_back({Py_tp_richcompare, reinterpret_cast<void*>(&richcompare_slot<T, F>)});
    return *this;
  }
  template <auto F>
  ClassBuilder& add() {
    def_->slots.push_back({Py_nb_add, reinterpret_cast<void*>(&binary_slot<T, F>)});
    return *this;
  }
  template <auto F>
  ClassBuilder& subtract() {
    def_->slots.push_back({Py_nb_subtract, reinterpret_cast<void*>(&binary_slot<T, F>)});
    return *this;
  }
  template <auto F>
  ClassBuilder& item_get(const char* key_name) {
    // The key name is registered so `subscript_slot` can report conversion errors under it.
    // `has_item_get` also makes the type forward integer sequence indexing to this slot.
    register_signature<F>("__getitem__", def_->name, {Param{key_name}}, 1, true);
    def_->slots.push_back({Py_mp_subscript, reinterpret_cast<void*>(&subscript_slot<F>)});
    def_->has_item_get = true;
    return *this;
  }
  template <auto F>
  ClassBuilder& item_set(const char* key_name, const char* value_name) {
    register_signature<F>("__setitem__", def_->name, {Param{key_name}, Param{value_name}}, 2, true);
    def_->slots.push_back({Py_mp_ass_subscript, reinterpret_cast<void*>(&ass_subscript_slot<F>)});
    def_->has_item_set = true;
    return *this;
  }
  // `make` is not called here; the value is made when the type object is first requested.
  ClassBuilder& class_attribute(const char* name, PyObject* (*make)()) {
    def_->attributes.push_back({name, make});
    return *this;
  }

  // The ClassDef is on the heap, so the builder can be discarded after this returns.
  ClassDef& done() { return *def_; }

 private:
  ClassDef* def_;
};

}  // namespace vb
