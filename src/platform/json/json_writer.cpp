// Pretty printing in the engine's one layout: members and elements on their own lines,
// indented two spaces per level, commas at line ends, no final line feed.
#include "platform/json/json_writer.hpp"

namespace quorvane {

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char HEX_DIGITS[] = "0123456789abcdef";
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\u00";
          out += HEX_DIGITS[(c >> 4) & 0xF];
          out += HEX_DIGITS[c & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

// Runs ahead of each key, value and opening bracket. A value that follows a key takes the early
// return, since key() has already placed and counted the member.
void JsonWriter::before_item() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (levels_.empty()) return;
  Level& level = levels_.back();
  if (level.count > 0) out_ += ',';
  out_ += '\n';
  // The container is already on the stack, so members of the outermost object get 2 spaces and
  // those one level deeper get 4.
  out_.append(2 * levels_.size(), ' ');
  ++level.count;
}

void JsonWriter::open(char open, char close) {
  before_item();
  out_ += open;
  levels_.push_back(Level{close, 0});
}

// Needs a level still open. Popping before indenting lines the bracket up with the line that
// opened it; a level without items closes on the same line, as "{}" or "[]".
void JsonWriter::close() {
  const Level level = levels_.back();
  levels_.pop_back();
  if (level.count > 0) {
    out_ += '\n';
    out_.append(2 * levels_.size(), ' ');
  }
  out_ += level.close;
}

void JsonWriter::begin_object() { open('{', '}'); }
void JsonWriter::end_object() { close(); }
void JsonWriter::begin_array() { open('[', ']'); }
void JsonWriter::end_array() { close(); }

void JsonWriter::key(std::string_view name) {
  before_item();
  append_json_string(out_, name);
  out_ += ": ";
  after_key_ = true;
}

void JsonWriter::string(std::string_view text) {
  before_item();
  append_json_string(out_, text);
}

void JsonWriter::boolean(bool value) {
  before_item();
  out_ += value ? "true" : "false";
}

void JsonWriter::null() {
  before_item();
  out_ += "null";
}

}  // namespace quorvane
