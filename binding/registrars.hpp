// The thirteen submodule registrars, run by the root module's initialiser in this order. Each
// throws vb::PythonErrorSet when its module cannot be built.
#pragma once

#include "binding/vb/python.hpp"

namespace vorantis::binding {

void register_saal_module(PyObject* parent);
void register_obs_interface_module(PyObject* parent);
void register_astro_func_interface_module(PyObject* parent);
void register_time_func_interface_module(PyObject* parent);
void register_enums_module(PyObject* parent);
void register_time_module(PyObject* parent);
void register_elements_module(PyObject* parent);
void register_propagation_module(PyObject* parent);
void register_catalogs_module(PyObject* parent);
void register_bodies_module(PyObject* parent);
void register_events_module(PyObject* parent);
void register_estimation_module(PyObject* parent);
void register_exceptions_module(PyObject* parent);

// Root functions whose bodies live with their subsystems.
void add_root_functions(PyObject* root);

}  // namespace vorantis::binding
