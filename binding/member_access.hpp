// Plain field access for class descriptions: a getter returns a copy of the field, a setter
// replaces that one field. Properties and methods that do no more than this use these, so every
// class reads and writes its fields the same way.
#pragma once

#include <utility>

namespace vorantis::binding {

template <class M>
struct MemberOf;
template <class C, class V>
struct MemberOf<V C::*> {
  using Class = C;
  using Value = V;
};

template <auto M>
typename MemberOf<decltype(M)>::Value get_member(const typename MemberOf<decltype(M)>::Class& self) {
  return self.*M;
}

template <auto M>
void set_member(typename MemberOf<decltype(M)>::Class& self, typename MemberOf<decltype(M)>::Value value) {
  self.*M = std::move(value);
}

}  // namespace vorantis::binding
