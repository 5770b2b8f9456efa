#pragma once
// Forwards the core's log records to Python's `logging`: target "talix::api::ziruv" becomes the
// logger "talix.api.ziruv", trace records are logged at level 5 and warnings at logging.WARNING.
// As a library, the module writes nothing by default: the logger "talix" gets a NullHandler and
// whether a record is wanted is left to the application's logging configuration.
//
// Whether a record is wanted is answered from levels read out of `logging` whenever its
// configuration changes (every setLevel and logging.disable), or at the start of every call where
// logging gives no notice of changes, so no Python code runs in the middle of an operation unless
// a record is actually wanted. Writing one takes the interpreter lock back when the operation runs
// without it; handlers are logging's own business.

namespace razozar::python {

// Installs the sink for the rest of the process (once; later calls do nothing). Returns false with
// the Python exception set when `logging` cannot be set up.
[[nodiscard]] bool install_logging_sink();

// Reads logging's levels again where they cannot be watched; a no-op where they are. Called with
// the interpreter lock at the start of every call of the module.
void refresh_logging_levels_if_polled();

}  // namespace razozar::python
