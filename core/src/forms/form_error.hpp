#pragma once
#include <string>

namespace talix::forms {

// A JSON read error; the message ends with " at line L column C" (counted from 1).
struct JsonError {
  std::string message;
};

// A binary read error, e.g. "io error: unexpected end of file".
struct BinaryError {
  std::string message;
};

}  // namespace talix::forms
