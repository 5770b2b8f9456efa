#pragma once
#include <string>

namespace talix::forms {

// Whether a reader's error texts may quote the document's content. A secret context's document
// holds the key, so its texts name only the kind of a value ("invalid type: string, expected ...").
enum class ContentInErrors { Quoted, Withheld };

// A JSON read error; the message ends with " at line L column C" (counted from 1).
struct JsonError {
  std::string message;
};

// A binary read error, e.g. "io error: unexpected end of file".
struct BinaryError {
  std::string message;
};

}  // namespace talix::forms
