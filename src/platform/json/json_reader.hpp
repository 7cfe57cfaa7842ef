// The strict JSON reader shared by the configuration records, the lock file and the
// generic documents: a cursor over the text with the reader's syntax texts and positions.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/json_error.hpp"
#include "platform/json/json_value.hpp"

namespace quorvane {

using JsonStatus = std::expected<void, JsonError>;

// A JSON number as read: its text, and whether it is an integer that fits 64 bits.
struct JsonNumber {
  std::string text;
  double value = 0;
  bool is_integer = false;  // no fraction or exponent, within the range of int64 or uint64
  bool negative = false;
  unsigned long long magnitude = 0;  // the integer's absolute value when is_integer
};

// Reads one JSON text. Errors carry the line (from 1) and the column (1-based, in
// characters) of the last character read when the error was found, 0 when nothing was
// read on that line yet. Values that are read nest at most MAX_DEPTH deep, so hostile input
// cannot exhaust the stack; skipped values are walked without recursion.
class JsonReader {
 public:
  static constexpr std::size_t MAX_DEPTH = 128;

  explicit JsonReader(std::string_view text) : text_(text) {}

  // Skips white space and gives the next byte without reading it, or nothing at the end.
  std::optional<char> peek();
  // Reads the byte that peek gave.
  void advance() { ++pos_; }

  // An error with the current position.
  JsonError error(std::string message) const;
  // Reads the next byte (when there is one) and fails with the message at it.
  JsonError error_at_next(std::string message);

  // Fails with "EOF while parsing a value" unless a value starts here; gives its first byte.
  std::expected<char, JsonError> peek_value();

  // Reads the opening "[" or "{" that peek gave, counting the nesting depth.
  JsonStatus enter_container();
  void leave_container() { --depth_; }

  // The body of a string whose opening quote has been read; escapes decoded.
  std::expected<std::string, JsonError> read_string_body();
  // A number starting at the next byte.
  std::expected<JsonNumber, JsonError> read_number();
  // Reads over a number's syntax only; integer_form says it has no fraction or exponent.
  JsonStatus scan_number(bool& integer_form);
  // Reads over the body of a string whose opening quote has been read, decoding nothing.
  JsonStatus skip_string_body();
  // One of the words true, false, null starting at the next byte.
  JsonStatus read_word(std::string_view word);

  // Reads one value of any kind and drops it. Its syntax is checked with the same texts as
  // read_value, but not its meaning: it may nest without limit, hold numbers out of the
  // double range and escapes of lone surrogates.
  JsonStatus skip_value();
  // Reads one value of any kind.
  std::expected<JsonValue, JsonError> read_value();

  // Reads the value found where `expected` was wanted and fails with
  // "invalid type: {found}, expected {expected}" (or with a syntax error inside it).
  // A scalar is read whole, so the error stands at its last character; a list or an
  // object is only peeked at, so the error stands at the character before it.
  JsonError invalid_type(std::string_view expected);

  // After the top-level value: only white space may follow ("trailing characters").
  JsonStatus finish();

  // Walks the elements of an array whose "[" has been read (through enter_container):
  // on_element reads one element; commas, "]" and their errors are handled here.
  template <class OnElement>
  JsonStatus read_elements(OnElement&& on_element);

  // Walks the members of an object whose "{" has been read: on_key gets each key before
  // its colon, on_value reads the value after it.
  template <class OnKey, class OnValue>
  JsonStatus read_members(OnKey&& on_key, OnValue&& on_value);

 private:
  // The characters of a string up to its next quotation mark or backslash, which must be UTF-8
  // without control characters, in `run`; then reads the character that ends them and gives
  // nothing at the closing quotation mark, or the letter after the backslash of an escape.
  std::expected<std::optional<char>, JsonError> read_string_run(std::string_view& run);
  // The four hex digits of a \u escape, as a number.
  std::expected<char32_t, JsonError> read_hex4();
  // After an element or member of an open list or object that `close` ends: reads `close`
  // (true) or the comma before the next item (false), which must not be `close` itself.
  std::expected<bool, JsonError> read_item_end(char close);

  // The steps of skip_value, whose open containers ('[' or '{') are on the stack `open`.
  // A member's key and its colon, with the reader before the key.
  JsonStatus skip_member_key();
  // The start of one value: a scalar or an empty container is read whole (false); a container
  // with content is opened and pushed (true), for an object through its first key.
  std::expected<bool, JsonError> skip_value_start(std::vector<char>& open);
  // After a complete value: closes the containers that end here, then reads the comma (and
  // key) before the next element or member; nothing is left open when the whole value ended.
  JsonStatus skip_after_value(std::vector<char>& open);

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t depth_ = 0;
};

// The value-found text of an "invalid type" error for a number:
// "integer `4`" or "floating point `1.5`".
std::string describe_number(const JsonNumber& number);

// A string as the value-found text shows it: in double quotes, with escapes.
std::string quote_for_message(std::string_view text);

template <class OnElement>
JsonStatus JsonReader::read_elements(OnElement&& on_element) {
  const auto next = peek();
  if (!next) return std::unexpected(error("EOF while parsing a list"));
  if (*next == ']') {
    advance();
    leave_container();
    return {};
  }
  for (;;) {
    if (auto status = on_element(); !status) return status;
    const auto closed = read_item_end(']');
    if (!closed) return std::unexpected(closed.error());
    if (*closed) {
      leave_container();
      return {};
    }
  }
}

template <class OnKey, class OnValue>
JsonStatus JsonReader::read_members(OnKey&& on_key, OnValue&& on_value) {
  auto next = peek();
  if (!next) return std::unexpected(error("EOF while parsing an object"));
  if (*next == '}') {
    advance();
    leave_container();
    return {};
  }
  for (;;) {
    if (*next != '"') return std::unexpected(error_at_next("key must be a string"));
    advance();
    auto key = read_string_body();
    if (!key) return std::unexpected(std::move(key.error()));
    if (auto status = on_key(std::move(*key)); !status) return status;
    next = peek();
    if (!next) return std::unexpected(error("EOF while parsing an object"));
    if (*next != ':') return std::unexpected(error_at_next("expected `:`"));
    advance();
    if (auto status = on_value(); !status) return status;
    const auto closed = read_item_end('}');
    if (!closed) return std::unexpected(closed.error());
    if (*closed) {
      leave_container();
      return {};
    }
    next = peek();
  }
}

}  // namespace quorvane
