// The extension module's entry point.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace {

PyModuleDef razozar_module = {
    PyModuleDef_HEAD_INIT, "razozar", nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
};

}  // namespace

PyMODINIT_FUNC PyInit_razozar() { return PyModule_Create(&razozar_module); }
