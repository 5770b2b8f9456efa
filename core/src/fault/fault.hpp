#pragma once
// Internal faults: a broken precondition that only a faulty caller can cause (an empty random range,
// a zero divisor reaching the arithmetic). They are thrown, never returned; the Python module turns
// them into PanicException. Expected failures are error values instead.

#include <stdexcept>
#include <string>

namespace talix {

class InternalFault : public std::runtime_error {
 public:
  explicit InternalFault(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace talix
