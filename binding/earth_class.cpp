// The Python class Earth: two of libsaal's geopotential constants. It has no constructor; Python
// code may derive from it.
#include "binding/bodies_classes.hpp"
#include "binding/vb/bind.hpp"

template <>
vb::ClassDef& vb::class_def<vorantis::Earth>() {
  using namespace vorantis;
  static vb::ClassDef& def = vb::ClassBuilder<Earth>("Earth")
                                 .subclassable()
                                 .static_method<&earth_equatorial_radius>("get_equatorial_radius")
                                 .static_method<&earth_ke>("get_ke")
                                 .done();
  return def;
}
