// The Python surface shared by every enum class: no constructor, one class attribute per member,
// int(), a read-only `value`, the repr "<Class>.<Member>" and == / != between members of one class.
#pragma once

#include <string>
#include <utility>

#include "binding/vb/bind.hpp"
#include "src/enums/enum_traits.hpp"

namespace vorantis::binding {

// int() gives the enum's underlying code, cast to int64_t.
template <class E>
int64_t enum_int(const E& code) {
  return static_cast<int64_t>(code);
}

// value comes from EnumTraits::value_of, not from the raw code. It is a str when text_value is set
// and an int64_t otherwise.
template <class E>
auto enum_value(const E& code) {
  if constexpr (vorantis::EnumTraits<E>::text_value)
    return std::string(vorantis::EnumTraits<E>::value_of(code));
  else
    return static_cast<int64_t>(vorantis::EnumTraits<E>::value_of(code));
}

// For class name C and member M, the repr is "C.M".
template <class E>
std::string enum_repr(const E& code) {
  return std::string(vorantis::EnumTraits<E>::class_name) + "." + vorantis::enum_member_name(code);
}

template <class E>
PyObject* enum_compare(const E& code, PyObject* other, int op) {
  // Any op outside Py_LT..Py_GE aborts. Ordering ops and any other type return NotImplemented, so
  // < raises TypeError and == against another type falls back to False.
  if (op < Py_LT || op > Py_GE) vb::abort("invalid compareop");
  if (op != Py_EQ && op != Py_NE) return vb::not_implemented();
  auto right = vb::try_borrow<E>(other);
  if (!right) return vb::not_implemented();
  const bool equal = code == right->get();
  return vb::to_py(op == Py_EQ ? equal : !equal);
}

template <class E, std::size_t I>
PyObject* make_enum_member() {
  // Each class attribute builds a new object from members[I].code.
  return vb::new_object<E>(E(vorantis::EnumTraits<E>::members[I].code));
}

template <class E, std::size_t... I>
void add_enum_members(vb::ClassBuilder<E>& builder, std::index_sequence<I...>) {
  (builder.class_attribute(vorantis::EnumTraits<E>::members[I].name, &make_enum_member<E, I>), ...);
}

template <class E>
vb::ClassDef& enum_class_def() {
  vb::ClassBuilder<E> builder(vorantis::EnumTraits<E>::class_name);
  builder.template repr<&enum_repr<E>>()
      .template int_slot<&enum_int<E>>()
      .template richcompare<&enum_compare<E>>()
      .template property<&enum_value<E>>("value");
  // Registers every member as a class attribute. No constructor is added, so members are reached
  // only as attributes.
  add_enum_members(builder, std::make_index_sequence<std::size(vorantis::EnumTraits<E>::members)>{});
  return builder.done();
}

}  // namespace vorantis::binding
