/*
 * Turns a ClassDef into a CPython heap type on first request and adds such types to a module.
 * `create_type_object` builds the slot list from the docstring, methods, properties, constructor,
 * deallocator and item forwarding, then calls PyType_FromSpec. `type_with_attributes` stores the
 * type in `def.type`, then makes and sets the class attributes. It tracks which threads are
 * filling, so a re-entrant request from a filling thread gets the type without recursing.
 * `try_get_type_object` turns failures into a RuntimeError chained to their cause, while
 * `get_type_object` prints the error and aborts.
 */
#include "binding/vb/class_def.hpp"

#include <algorithm>
#include <cstring>

#include "binding/vb/call_boundary.hpp"

namespace vb {

// The pending error, if any, is normalised and becomes `__cause__` of a new `type(message)`. If
// building the new exception fails, the cause is dropped and that newer error propagates.
void raise_from_pending(PyObject* type, const std::string& message) {
  PyObject *cause_type = nullptr, *cause = nullptr, *traceback = nullptr;
  PyErr_Fetch(&cause_type, &cause, &traceback);
  if (cause_type != nullptr) {
    PyErr_NormalizeException(&cause_type, &cause, &traceback);
    // PyErr_Fetch returns the traceback separately, so it is put back on the exception before
    // chaining.
    if (traceback != nullptr && cause != nullptr) PyException_SetTraceback(cause, traceback);
  }
  Py_XDECREF(cause_type);
  Py_XDECREF(traceback);
  PyObject* text = PyUnicode_FromStringAndSize(message.data(), static_cast<Py_ssize_t>(message.size()));
  PyObject* error = text ? PyObject_CallOneArg(type, text) : nullptr;
  Py_XDECREF(text);
  if (error == nullptr) {
    Py_XDECREF(cause);
    throw_pending();
  }
  if (cause != nullptr) PyException_SetCause(error, cause);  // steals cause
  PyErr_SetObject(type, error);
  Py_DECREF(error);
  throw PythonErrorSet{};
}

const std::string& build_class_doc(ClassDef& def) {
  if (def.doc != nullptr) return *def.doc;
  std::string text;
  // If constructor_signature is "(a, b)", the doc is "Name(a, b)\n--\n\n". Without a constructor
  // the doc stays empty and `create_type_object` adds no tp_doc slot.
  if (def.constructor_signature != nullptr) text = std::string(def.name) + def.constructor_signature + "\n--\n\n";
  // tp_doc is a C string, so an embedded nul would silently cut the text.
  if (text.find('\0') != std::string::npos) raise(value_error("class doc cannot contain nul bytes"));
  if (def.doc == nullptr) def.doc = new std::string(std::move(text));  // lives for the process
  return *def.doc;
}

PyTypeObject* create_type_object(ClassDef& def) {
  const std::string& doc = build_class_doc(def);
  std::vector<PyType_Slot> slots;
  if (!doc.empty()) slots.push_back({Py_tp_doc, const_cast<char*>(doc.c_str())});
  slots.insert(slots.end(), def.slots.begin(), def.slots.end());
  if (!def.methods.empty()) {
    // The null sentinel CPython needs is appended only if absent, so repeated calls do not stack
    // sentinels.
    if (def.methods.back().ml_name != nullptr) def.methods.push_back({nullptr, nullptr, 0, nullptr});
    slots.push_back({Py_tp_methods, def.methods.data()});
  }
  if (!def.properties.empty()) {
    if (def.properties.back().name != nullptr) def.properties.push_back({nullptr, nullptr, nullptr, nullptr, nullptr});
    slots.push_back({Py_tp_getset, def.properties.data()});
  }
  slots.push_back({Py_tp_base, reinterpret_cast<void*>(&PyBaseObject_Type)});
  // Without a constructor, instantiating the class raises TypeError.
  slots.push_back({Py_tp_new, reinterpret_cast<void*>(def.constructor ? def.constructor : &no_constructor_defined)});
  slots.push_back({Py_tp_dealloc, reinterpret_cast<void*>(def.dealloc)});
  // Integer sequence indexing is forwarded to the mapping slots, with the index passed as a Python
  // int.
  if (def.has_item_get) slots.push_back({Py_sq_item, reinterpret_cast<void*>(&sequence_item_from_mapping)});
  if (def.has_item_set)
    slots.push_back({Py_sq_ass_item, reinterpret_cast<void*>(&sequence_assign_item_from_mapping)});
  slots.push_back({0, nullptr});

  // The full name stays alive with the type: CPython keeps a pointer into it.
  auto* full_name = new std::string(std::string("builtins.") + def.name);
  PyType_Spec spec{};
  spec.name = full_name->c_str();
  spec.basicsize = static_cast<int>(def.basic_size);
  spec.itemsize = 0;
  // Without Py_TPFLAGS_BASETYPE, subclassing the type from Python raises TypeError.
  spec.flags = Py_TPFLAGS_DEFAULT | (def.subclassable ? Py_TPFLAGS_BASETYPE : 0);
  spec.slots = slots.data();
  PyObject* type = PyType_FromSpec(&spec);
  if (type == nullptr) throw_pending();
  return reinterpret_cast<PyTypeObject*>(type);
}

namespace {

bool this_thread_is_filling(ClassDef& def) {
  std::lock_guard lock(def.filling_mutex);
  return std::find(def.filling_threads.begin(), def.filling_threads.end(), std::this_thread::get_id()) !=
         def.filling_threads.end();
}

void leave_filling(ClassDef& def, bool everyone) {
  std::lock_guard lock(def.filling_mutex);
  if (everyone) {
    def.filling_threads.clear();
    return;
  }
  auto it = std::find(def.filling_threads.begin(), def.filling_threads.end(), std::this_thread::get_id());
  if (it != def.filling_threads.end()) def.filling_threads.erase(it);
}

PyTypeObject* type_with_attributes(ClassDef& def) {
  if (def.type == nullptr) {
    // `def.type` is checked again after creation; if it was set meanwhile, the new object is
    // dropped and the stored one kept.
    PyTypeObject* created = create_type_object(def);
    if (def.type == nullptr)
      def.type = created;
    else
      Py_DECREF(created);
  }
  if (def.attributes_filled || def.attributes.empty()) {
    def.attributes_filled = true;
    return def.type;
  }
  // A maker that needs this same class again, on this thread, gets the type without attributes
  // instead of recursing.
  if (this_thread_is_filling(def)) return def.type;
  {
    std::lock_guard lock(def.filling_mutex);
    def.filling_threads.push_back(std::this_thread::get_id());
  }
  // All values are made before any is set, so a failing maker leaves no attribute set on the type.
  std::vector<Ref> values;
  for (const ClassAttribute& attribute : def.attributes) {
    PyObject* value = nullptr;
    try {
      value = attribute.make();
    } catch (const PythonErrorSet&) {
      value = nullptr;
    } catch (...) {
      // An abort while making a member: this thread must not stay marked as filling, or every
      // later request from it would get the class without its attributes.
      leave_filling(def, false);
      throw;
    }
    if (value == nullptr) {
      leave_filling(def, false);
      raise_from_pending(PyExc_RuntimeError,
                         std::string("An error occurred while initializing `") + def.name + "." + attribute.name + "`");
    }
    values.push_back(Ref::steal(value));
  }
  bool set_ok = true;
  // Setting stops at the first failure.
  for (std::size_t i = 0; i < values.size() && set_ok; ++i)
    set_ok = PyObject_SetAttrString(reinterpret_cast<PyObject*>(def.type), def.attributes[i].name, values[i].get()) == 0;
  // Every thread's mark is cleared, including other threads that were filling at the same time.
  leave_filling(def, true);
  if (!set_ok) raise_from_pending(PyExc_RuntimeError, std::string("An error occurred while initializing `") + def.name + ".__dict__`");
  def.attributes_filled = true;
  return def.type;
}

}  // namespace

PyTypeObject* try_get_type_object(ClassDef& def) {
  if (def.type != nullptr && def.attributes_filled) return def.type;
  try {
    return type_with_attributes(def);
  } catch (const PythonErrorSet&) {
    // For a failing attribute this yields a chain: class RuntimeError, caused by attribute
    // RuntimeError, caused by the maker's error.
    raise_from_pending(PyExc_RuntimeError, std::string("An error occurred while initializing class ") + def.name);
  }
}

PyTypeObject* get_type_object(ClassDef& def) {
  if (def.type != nullptr && def.attributes_filled) return def.type;
  try {
    return try_get_type_object(def);
  } catch (const PythonErrorSet&) {
    // For callers that cannot raise: the error is printed and the process aborts.
    PyErr_PrintEx(0);
    abort(std::string("failed to create type object for ") + def.name);
  }
}

void append_to_all(PyObject* module, PyObject* name) {
  PyObject* all = PyObject_GetAttrString(module, "__all__");
  // A missing `__all__` is created as an empty list. Any other lookup error propagates.
  if (all == nullptr) {
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw_pending();
    PyErr_Clear();
    all = PyList_New(0);
    if (all == nullptr) throw_pending();
    if (PyObject_SetAttrString(module, "__all__", all) < 0) {
      Py_DECREF(all);
      throw_pending();
    }
  }
  Ref holder = Ref::steal(all);
  if (!PyList_Check(all))
    raise_type_error("'" + type_qualname(all) + "' object cannot be converted to 'list'");
  if (PyList_Append(all, name) < 0) abort("could not append __name__ to __all__");
}

void add_class_to_module(PyObject* module, ClassDef& def) {
  PyTypeObject* type = try_get_type_object(def);
  PyObject* name = PyUnicode_FromString(def.name);
  if (name == nullptr) {
    PyErr_Print();
    abort("Python API call failed");
  }
  Ref name_ref = Ref::steal(name);
  // The name is appended to `__all__` before the class is set on the module.
  append_to_all(module, name);
  checked_status(PyObject_SetAttr(module, name, reinterpret_cast<PyObject*>(type)));
}

PyObject* no_constructor_defined(PyTypeObject* type, PyObject*, PyObject*) noexcept {
  return call_boundary([&]() -> PyObject* {
    std::string name = "<unknown>";
    // A failed name lookup leaves "<unknown>" and is cleared, so the reported error is the
    // TypeError.
    PyObject* text = PyObject_GetAttrString(reinterpret_cast<PyObject*>(type), "__name__");
    if (text != nullptr && PyUnicode_Check(text)) {
      const char* utf8 = PyUnicode_AsUTF8(text);
      if (utf8 != nullptr) name = utf8;
    }
    Py_XDECREF(text);
    PyErr_Clear();
    raise_type_error("No constructor defined for " + name);
  });
}

PyObject* sequence_item_from_mapping(PyObject* object, Py_ssize_t index) noexcept {
  // For example, index 2 becomes the int key 2 for the mapping subscript slot.
  PyObject* key = PyLong_FromSsize_t(index);
  if (key == nullptr) return nullptr;
  PyObject* result = PyObject_GetItem(object, key);
  Py_DECREF(key);
  return result;
}

int sequence_assign_item_from_mapping(PyObject* object, Py_ssize_t index, PyObject* value) noexcept {
  PyObject* key = PyLong_FromSsize_t(index);
  if (key == nullptr) return -1;
  // A null value means deletion, which for classes using `item_set` reaches a slot that raises
  // NotImplementedError.
  int result = value ? PyObject_SetItem(object, key, value) : PyObject_DelItem(object, key);
  Py_DECREF(key);
  return result;
}

}  // namespace vb
