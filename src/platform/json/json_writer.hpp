// The JSON writer of the files the engine produces (default configuration, lock file):
// two-space indentation, one member or element per line, "[]" for an empty list.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

// Builds a document by calls in document order; the text has no line feed at its end.
class JsonWriter {
 public:
  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // The next member's key; its value follows on the same line.
  void key(std::string_view name);
  void string(std::string_view text);
  void boolean(bool value);
  void null();

  const std::string& text() const { return out_; }

 private:
  struct Level {
    char close;
    std::size_t count;
  };
  void before_item();
  void open(char open, char close);
  void close();

  std::string out_;
  std::vector<Level> levels_;
  bool after_key_ = false;
};

// Appends a JSON string: quotation mark, backslash and U+0000 to U+001F escaped (short
// escapes where JSON has them, else \u00xx), everything else as it is.
void append_json_string(std::string& out, std::string_view text);

}  // namespace quorvane
