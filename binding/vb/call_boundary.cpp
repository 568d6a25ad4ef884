#include "binding/vb/call_boundary.hpp"

#include <pthread.h>

#include <atomic>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace vb {
namespace {

thread_local int t_gil_depth = 0;

struct DeferredReleases {
  std::mutex mutex;
  std::vector<PyObject*> objects;
};
DeferredReleases& deferred() {
  static DeferredReleases* queue = new DeferredReleases;
  return *queue;
}

// Workers queue references at any moment, so a fork may come while one holds the queue's lock:
// the lock is taken before every fork and handed back after it (made afresh in the child, whose
// only thread is the one that forked). The queued references stay queued in both processes.
[[maybe_unused]] const bool g_fork_handlers_registered = [] {
  return pthread_atfork([] { deferred().mutex.lock(); }, [] { deferred().mutex.unlock(); },
                        [] { new (&deferred().mutex) std::mutex; }) == 0;
}();
std::atomic<bool> g_has_deferred{false};

void release_deferred() {
  if (!g_has_deferred.load(std::memory_order_acquire)) return;
  std::vector<PyObject*> objects;
  {
    std::lock_guard lock(deferred().mutex);
    objects.swap(deferred().objects);
    g_has_deferred.store(false, std::memory_order_release);
  }
  for (PyObject* object : objects) Py_DECREF(object);
}

}  // namespace

GilMark::GilMark() noexcept {
  ++t_gil_depth;
  release_deferred();
}
GilMark::~GilMark() { --t_gil_depth; }

int exchange_gil_depth(int depth) noexcept {
  const int old = t_gil_depth;
  t_gil_depth = depth;
  return old;
}

void defer_decref(PyObject* object) noexcept {
  if (t_gil_depth > 0) {
    Py_DECREF(object);
    return;
  }
  std::lock_guard lock(deferred().mutex);
  deferred().objects.push_back(object);
  g_has_deferred.store(true, std::memory_order_release);
}

void set_internal_error(const std::string& message) noexcept {
  PyObject* text = PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()), "replace");
  if (text == nullptr) Py_FatalError("vorantis: cannot report an internal abort");
  PyErr_SetObject(internal_error_class(), text);
  Py_DECREF(text);
}

namespace {

// The abort message for the exception being handled. Anything that is not already an internal
// abort is reported as one here, so that it too leaves a report on standard error.
std::string abort_message_of_current_exception() {
  try {
    throw;
  } catch (const Abort& abort) {
    return abort.message;
  } catch (const std::exception& e) {
    try {
      vb::abort(std::string("unexpected C++ exception: ") + e.what());
    } catch (const Abort& abort) {
      return abort.message;
    }
  } catch (...) {
    try {
      vb::abort("unexpected C++ exception of unknown type");
    } catch (const Abort& abort) {
      return abort.message;
    }
  }
  return "unexpected C++ exception";
}

}  // namespace

void translate_current_exception() noexcept {
  try {
    throw;
  } catch (const PythonErrorSet&) {
    if (!PyErr_Occurred())
      PyErr_SetString(PyExc_SystemError, "attempted to fetch exception but none was set");
    return;
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
    return;
  } catch (...) {
  }
  try {
    set_internal_error(abort_message_of_current_exception());
  } catch (...) {
    Py_FatalError("vorantis: an abort failed while it was being reported");
  }
}

void write_unraisable_current_exception() noexcept {
  try {
    throw;
  } catch (const PythonErrorSet&) {
    if (PyErr_Occurred()) PyErr_WriteUnraisable(nullptr);
    return;
  } catch (...) {
  }
  std::string message;
  try {
    message = abort_message_of_current_exception();
  } catch (...) {
    Py_FatalError("vorantis: an abort failed while it was being reported");
  }
  PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
  PyErr_Fetch(&type, &value, &traceback);
  set_internal_error(message);
  PyErr_WriteUnraisable(nullptr);
  PyErr_Restore(type, value, traceback);
}

}  // namespace vb
