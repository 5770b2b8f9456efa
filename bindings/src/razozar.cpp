// The extension module's entry point: the module "razozar" with the one attribute
// `small_glwe_bindings`, which holds the classes, and the distribution's version as __version__.
#include "python/ref.hpp"
#include "ziruv/small_glwe/module.hpp"

#ifndef RAZOZAR_VERSION
#error "RAZOZAR_VERSION, the project's version, is defined by bindings/CMakeLists.txt"
#endif

namespace {

PyModuleDef razozar_module = {
    PyModuleDef_HEAD_INIT, "razozar", nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
};

}  // namespace

PyMODINIT_FUNC PyInit_razozar() {
  razozar::python::PyRef module = razozar::python::PyRef::steal(PyModule_Create(&razozar_module));
  if (!module) return nullptr;
  if (PyModule_AddStringConstant(module.get(), "__version__", RAZOZAR_VERSION) < 0) return nullptr;
  if (razozar::ziruv::small_glwe::register_submodule(module.get()) < 0) return nullptr;
  return module.release();
}
