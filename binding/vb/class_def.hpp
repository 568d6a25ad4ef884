// One description per Python class and the lazily created, once-per-process type object built
// from it.
#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "binding/vb/python.hpp"

namespace vb {

struct ClassAttribute {
  const char* name;
  PyObject* (*make)();  // new reference, or throws
};

struct ClassDef {
  const char* name = nullptr;                   // bare Python name
  const char* constructor_signature = nullptr;  // "(x, y, z)"; null for a class without constructor
  bool subclassable = false;
  Py_ssize_t basic_size = 0;
  destructor dealloc = nullptr;
  newfunc constructor = nullptr;  // null: no_constructor_defined
  bool has_item_get = false;
  bool has_item_set = false;
  std::vector<PyMethodDef> methods;
  std::vector<PyGetSetDef> properties;
  std::vector<PyType_Slot> slots;
  std::vector<ClassAttribute> attributes;

  // Process-wide cells: written once under the interpreter lock.
  PyTypeObject* type = nullptr;
  const std::string* doc = nullptr;
  bool attributes_filled = false;
  // Taken only under the interpreter lock and never held across a release of it, so a fork made
  // from Python (which holds that lock) never finds it held.
  std::mutex filling_mutex;
  std::vector<std::thread::id> filling_threads;
};

// The class's doc text: empty without constructor, else "<Name><signature>\n--\n\n".
const std::string& build_class_doc(ClassDef& def);
// Creates a new heap type; throws PythonErrorSet.
PyTypeObject* create_type_object(ClassDef& def);
// The type object, created on first use, with its class attributes filled; throws
// PythonErrorSet with the RuntimeError "An error occurred while initializing class <Name>".
PyTypeObject* try_get_type_object(ClassDef& def);
// As above, but a failure prints the error and aborts.
PyTypeObject* get_type_object(ClassDef& def);
// Adds the class to a module: `__all__` first, then the attribute. Throws PythonErrorSet.
void add_class_to_module(PyObject* module, ClassDef& def);

// The constructor slot of classes without a constructor.
PyObject* no_constructor_defined(PyTypeObject* type, PyObject* args, PyObject* kwargs) noexcept;
// Sequence item slots that forward to the mapping slots, for classes with item access.
PyObject* sequence_item_from_mapping(PyObject* object, Py_ssize_t index) noexcept;
int sequence_assign_item_from_mapping(PyObject* object, Py_ssize_t index, PyObject* value) noexcept;

// Appends `name` to the module's `__all__`, creating the list when missing.
void append_to_all(PyObject* module, PyObject* name);

// Replaces the pending error by a new exception of `type` with `message`, the old error as its
// __cause__, and throws PythonErrorSet.
[[noreturn]] void raise_from_pending(PyObject* type, const std::string& message);

}  // namespace vb
