// The extension module's entry: the root module `_vorantis`, made once per process, its root
// functions, and the thirteen submodule registrars in their fixed order.
#include <atomic>

#include "binding/registrars.hpp"
#include "binding/vb/module_builder.hpp"
#include "src/foundation/thread_pool.hpp"

namespace vorantis::root {
namespace {

std::atomic<int64_t> g_claimed_interpreter{-1};
PyObject* g_root_module = nullptr;  // strong reference once an import succeeded

PyModuleDef g_root_definition = {
    PyModuleDef_HEAD_INIT, "_vorantis", "", 0, nullptr, nullptr, nullptr, nullptr, nullptr,
};

uint64_t get_thread_count() { return vb::pool::size(); }

// A second build is a misuse the caller must not make (an internal abort); a pool the system
// cannot start is an ordinary failure, told in the system's words.
vb::Result<void> set_thread_count(uint64_t count) {
  auto failure = vb::pool::build(count);
  if (!failure) return {};
  const std::string text = "could not build the global thread pool: " + *failure;
  if (vb::pool::built()) vb::abort(text);
  return vb::runtime_error(text);
}

void init_root_module(PyObject* root) {
  vb::ModuleBuilder::wrap(root)
      .function<&get_thread_count>("get_thread_count")
      .function<&set_thread_count>("set_thread_count", {{"count"}});
  binding::add_root_functions(root);
  using namespace binding;
  for (auto registrar : {register_saal_module, register_obs_interface_module, register_astro_func_interface_module,
                         register_time_func_interface_module, register_enums_module, register_time_module,
                         register_elements_module, register_propagation_module, register_catalogs_module,
                         register_bodies_module, register_events_module, register_estimation_module,
                         register_exceptions_module})
    registrar(root);
}

PyObject* enter() {
  const int64_t id = PyInterpreterState_GetID(PyInterpreterState_Get());
  if (id == -1) vb::throw_pending();
  int64_t expected = -1;
  if (!g_claimed_interpreter.compare_exchange_strong(expected, id) && expected != id)
    vb::raise({vb::ErrorKind::ImportError, "vorantis._vorantis does not support sub-interpreters: it can be "
                                           "imported only in the interpreter that first imported it"});
  if (g_root_module != nullptr) return vb::Ref::borrow(g_root_module).release();
  vb::Ref root = vb::checked(PyModule_Create(&g_root_definition));
  init_root_module(root.get());
  g_root_module = vb::Ref::borrow(root.get()).release();
  return root.release();
}

}  // namespace
}  // namespace vorantis::root

PyMODINIT_FUNC PyInit__vorantis(void) {
  return vb::call_boundary([] { return vorantis::root::enter(); });
}
