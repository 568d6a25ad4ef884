// The `enums` submodule: the eight enum classes.
#include "binding/enum_binding.hpp"
#include "binding/enums_classes.hpp"
#include "binding/registrars.hpp"
#include "binding/vb/module_builder.hpp"

// Expands to the class_def specialization for one enum type: the function-local static reference
// runs enum_class_def only on the first call, so every later call returns that same ClassDef.
#define VORANTIS_ENUM_CLASS_DEF(Type)                                       \
  template <>                                                               \
  vb::ClassDef& vb::class_def<Type>() {                                     \
    static vb::ClassDef& def = vorantis::binding::enum_class_def<Type>();   \
    return def;                                                             \
  }

VORANTIS_ENUM_CLASS_DEF(vorantis::SAALKeyMode)
VORANTIS_ENUM_CLASS_DEF(vorantis::TimeSystem)
VORANTIS_ENUM_CLASS_DEF(vorantis::ReferenceFrame)
VORANTIS_ENUM_CLASS_DEF(vorantis::Classification)
VORANTIS_ENUM_CLASS_DEF(vorantis::KeplerianType)
VORANTIS_ENUM_CLASS_DEF(vorantis::EquinoxType)
VORANTIS_ENUM_CLASS_DEF(vorantis::GeodeticModel)
VORANTIS_ENUM_CLASS_DEF(vorantis::CovarianceType)

namespace vorantis::binding {

// Builds the `enums` submodule with one class per enum type, added in the listed order, and then
// attaches it to the parent module.
void register_enums_module(PyObject* parent) {
  vb::ModuleBuilder module("enums");
  module.add_class<SAALKeyMode>()
      .add_class<TimeSystem>()
      .add_class<ReferenceFrame>()
      .add_class<Classification>()
      .add_class<KeplerianType>()
      .add_class<EquinoxType>()
      .add_class<GeodeticModel>()
      .add_class<CovarianceType>();
  // The Python statement passed here puts the submodule into sys.modules under the key
  // vorantis._vorantis.enums; every registrar shown passes the same statement with its own dotted
  // name.
  module.alias_and_attach(parent, "import sys; sys.modules['vorantis._vorantis.enums'] = enums");
}

}  // namespace vorantis::binding
