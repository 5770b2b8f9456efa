// The extension module's entry point: the module "razozar" with the one attribute
// `small_glwe_bindings`, which holds the classes.
#include "python/ref.hpp"
#include "ziruv/small_glwe/module.hpp"

namespace {

PyModuleDef razozar_module = {
    PyModuleDef_HEAD_INIT, "razozar", nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
};

}  // namespace

PyMODINIT_FUNC PyInit_razozar() {
  razozar::python::PyRef module = razozar::python::PyRef::steal(PyModule_Create(&razozar_module));
  if (!module) return nullptr;
  if (razozar::ziruv::small_glwe::register_submodule(module.get()) < 0) return nullptr;
  return module.release();
}
