// The JSON reader's lexical layer: white space, strings with their escapes, numbers,
// words, generic values, and the positions and texts of its errors.
#include "platform/json/json_reader.hpp"

#include <charconv>
#include <limits>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "platform/unicode.hpp"

namespace quorvane {
namespace {

// Compares with ASCII '0' to '9' directly, so the locale plays no part and a byte of a multi-byte
// character is never taken for a digit.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Gives 0 to 15 for either letter case and -1 for any other byte, which read_hex4 turns into an
// "invalid escape" error.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The decimal order of magnitude of a number text whose conversion left the double range:
// positive means it overflowed, otherwise it underflowed towards zero.
long long decimal_order(std::string_view text) {
  // The text has already passed scan_number, so only its magnitude matters here and a leading
  // minus is stepped over.
  std::size_t i = (!text.empty() && text[0] == '-') ? 1 : 0;
  long long integer_digits = 0;
  bool nonzero_seen = false;
  for (; i < text.size() && is_digit(text[i]); ++i) {
    // Leading zeros carry no magnitude, so counting starts at the first digit that is not zero:
    // "123" counts 3 digits and has order 2.
    if (text[i] != '0') nonzero_seen = true;
    if (nonzero_seen) ++integer_digits;
  }
  long long order = nonzero_seen ? integer_digits - 1 : 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    long long zeros = 0;
    for (; i < text.size() && is_digit(text[i]); ++i) {
      if (!nonzero_seen) {
        if (text[i] == '0') {
          ++zeros;
        } else {
          nonzero_seen = true;
          // The first nonzero digit after the point sets the order, and later digits cannot change
          // it. For "0.001" two zeros are counted, which gives -3, the exponent of 1e-3.
          order = -(zeros + 1);
        }
      }
    }
  }
  long long exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    for (; i < text.size() && is_digit(text[i]); ++i) {
      // Digits are dropped once the exponent reaches a thousand million, so a very long exponent
      // cannot overflow the long long. The sign of the sum is what the caller needs, not its exact
      // size.
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (text[i] - '0');
    }
    if (negative) exponent = -exponent;
  }
  // Both parts count: "1e400" gives 0 + 400, an overflow, while "0.001e-400" gives -3 - 400, an
  // underflow.
  return order + exponent;
}

// A finite double in its shortest digits that read back the same. Numbers from 1e-5 up to
// below 1e16 are written in plain decimal with ".0" when they have no fraction (1000.0, 1.5,
// 0.00025); others with an exponent (1e16, 2.5e-7, 1.8446744073709552e19).
std::string shortest_decimal(double value) {
  char buffer[64];
  // Without a precision argument, to_chars writes the fewest digits that read back to the same
  // double. The scientific form always has one digit before the point, which makes digits and
  // exponent easy to take apart.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view sci(buffer, static_cast<std::size_t>(result.ptr - buffer));
  std::string out;
  std::size_t i = 0;
  if (sci[0] == '-') {
    out = "-";
    i = 1;
  }
  const std::size_t e = sci.find('e');
  std::string digits;
  for (std::size_t k = i; k < e; ++k) {
    if (sci[k] != '.') digits += sci[k];
  }
  int exponent = 0;
  // from_chars accepts a minus but no plus, so a '+' after the 'e' is stepped over and a '-' is
  // left for it to read.
  std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);
  // Zero ends here with its sign already in out, so negative zero comes out as "-0.0".
  if (digits == "0") return out + "0.0";

  // value = 0.digits * 10^point
  const int length = static_cast<int>(digits.size());
  // The scientific form has one digit before its point and 0.digits has none, hence the one added.
  // 1.5 is "1.5e+00", so digits is "15", exponent 0 and point 1.
  const int point = exponent + 1;
  // All digits stand before the decimal point: 1000.0 has digits "1" and point 4, so three zeros
  // and ".0" are added. The limit of 16 sends 1e16, whose point is 17, to the exponent form.
  if (point >= length && point <= 16) {
    out += digits;
    out.append(static_cast<std::size_t>(point - length), '0');
    out += ".0";
  } else if (point > 0 && point <= 16) {
    out += digits.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(point));
  } else if (point > -5 && point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else {
    out += digits[0];
    if (length > 1) {
      out += '.';
      out += digits.substr(1);
    }
    // Here point goes back to the scientific exponent: 2.5e-7 has point -6 and ends in "e-7", with
    // no plus sign or padding zero.
    out += 'e';
    out += std::to_string(point - 1);
  }
  return out;
}

// The bracket that closes an open list or object, and the error when the text ends inside it.
char closing(char open) { return open == '[' ? ']' : '}'; }
const char* eof_inside(bool list) { return list ? "EOF while parsing a list" : "EOF while parsing an object"; }

}  // namespace

// Moves past the four JSON white space characters but leaves the character it returns unread, so a
// caller must advance over it. An empty result means the text has ended. After a call pos_ stands
// on that character, which the error positions rely on.
std::optional<char> JsonReader::peek() {
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return c;
    ++pos_;
  }
  return std::nullopt;
}

// Works out the position only when an error is made, by scanning from the start of the text, so
// reading needs no line counter. The column is the number of characters already passed on the
// line, so it names the last character consumed, and is 0 right after a line break.
JsonError JsonReader::error(std::string message) const {
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < pos_; ++i) {
    if (text_[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  // Columns count characters: every byte but UTF-8 continuation bytes starts one.
  std::size_t column = 0;
  for (std::size_t i = line_start; i < pos_; ++i) {
    if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) ++column;
  }
  return JsonError{std::move(message), line, column};
}

// Consumes the offending character first, so that the column names it: for "[1 x" with pos_ on the
// x, the error stands at column 4. If that character has several bytes, passing its lead byte is
// enough to count it once. At the end of the text nothing is consumed.
JsonError JsonReader::error_at_next(std::string message) {
  if (pos_ < text_.size()) ++pos_;
  return error(std::move(message));
}

std::expected<char, JsonError> JsonReader::peek_value() {
  const auto next = peek();
  if (!next) return std::unexpected(error("EOF while parsing a value"));
  return *next;
}

// The bracket is consumed before the depth is tested, so the error's column is that of the bracket
// that went too deep. The limit bounds the recursion of read_value, which uses the call stack for
// each nested container.
JsonStatus JsonReader::enter_container() {
  advance();
  if (++depth_ > MAX_DEPTH) return std::unexpected(error("recursion limit exceeded"));
  return {};
}

// Reads up to the next quote, backslash or control character and consumes that stop. There are
// three outcomes: an error, no character when the string has closed, or the letter after a
// backslash, for the caller to interpret. For ab\n" the first call gives the run "ab" and 'n', the
// second an empty run and no character. The run is a view into the text, not a copy.
std::expected<std::optional<char>, JsonError> JsonReader::read_string_run(std::string_view& run) {
  const std::size_t run_start = pos_;
  while (pos_ < text_.size()) {
    // The unsigned type matters: as a signed char, bytes from 0x80 up would be negative and look
    // like control characters.
    const auto c = static_cast<unsigned char>(text_[pos_]);
    if (c == '"' || c == '\\' || c < 0x20) break;
    ++pos_;
  }
  run = text_.substr(run_start, pos_ - run_start);
  // The stops are ASCII, so a run never cuts a valid multi-byte character in two and can be
  // checked by itself. This comes before the end test, so bad UTF-8 is reported even in an
  // unclosed string.
  if (!is_valid_utf8(run)) return std::unexpected(error("invalid unicode code point"));
  if (pos_ == text_.size()) return std::unexpected(error("EOF while parsing a string"));
  const char c = text_[pos_++];
  if (c == '"') return std::nullopt;
  if (c != '\\') return std::unexpected(error("control character (\\u0000-\\u001F) found while parsing a string"));
  if (pos_ == text_.size()) return std::unexpected(error("EOF while parsing a string"));
  return text_[pos_++];
}

// Reads exactly four digits, so the value is at most 0xFFFF: "004A" runs through 0, 0, 4 and 74. A
// bad digit is consumed before the error is made, so the column names it.
std::expected<char32_t, JsonError> JsonReader::read_hex4() {
  char32_t value = 0;
  for (int k = 0; k < 4; ++k) {
    if (pos_ == text_.size()) return std::unexpected(error("EOF while parsing a string"));
    const int digit = hex_digit(text_[pos_++]);
    if (digit < 0) return std::unexpected(error("invalid escape"));
    value = value * 16 + static_cast<char32_t>(digit);
  }
  return value;
}

// Expects the opening quote to be consumed already and returns after the closing one. Each round
// appends one plain run and then the character its escape stands for.
std::expected<std::string, JsonError> JsonReader::read_string_body() {
  std::string out;
  for (;;) {
    std::string_view run;
    const auto escape = read_string_run(run);
    if (!escape) return std::unexpected(escape.error());
    out.append(run);
    if (!*escape) return out;
    // Each continue goes on with the outer loop, so only a 'u' escape reaches the code below the
    // switch.
    switch (**escape) {
      case '"': out += '"'; continue;
      case '\\': out += '\\'; continue;
      case '/': out += '/'; continue;
      case 'b': out += '\b'; continue;
      case 'f': out += '\f'; continue;
      case 'n': out += '\n'; continue;
      case 'r': out += '\r'; continue;
      case 't': out += '\t'; continue;
      case 'u': break;
      default: return std::unexpected(error("invalid escape"));
    }

    auto first = read_hex4();
    if (!first) return std::unexpected(std::move(first.error()));
    char32_t code_point = *first;
    // Surrogates are halves of a UTF-16 pair and have no UTF-8 form of their own, so a second half
    // that comes first is refused.
    if (code_point >= 0xDC00 && code_point <= 0xDFFF) {
      return std::unexpected(error("lone trailing surrogate in hex escape"));
    }
    if (code_point >= 0xD800 && code_point <= 0xDBFF) {
      for (const char expected : {'\\', 'u'}) {
        if (pos_ == text_.size()) return std::unexpected(error("EOF while parsing a string"));
        if (text_[pos_++] != expected) return std::unexpected(error("unexpected end of hex escape"));
      }
      auto second = read_hex4();
      if (!second) return std::unexpected(std::move(second.error()));
      if (*second < 0xDC00 || *second > 0xDFFF) {
        return std::unexpected(error("lone leading surrogate in hex escape"));
      }
      code_point = 0x10000 + ((code_point - 0xD800) << 10) + (*second - 0xDC00);
    }
    append_utf8(out, code_point);
  }
}

// Checks the JSON number grammar and moves pos_ past the number without converting it; read_number
// and the skipping code share it. The caller must have seen a '-' or a digit at pos_, since the
// first access has no end test. It stops at the first character that cannot continue the number
// and leaves that one to the next reader.
JsonStatus JsonReader::scan_number(bool& integer_form) {
  const auto at_end = [&] { return pos_ == text_.size(); };
  const auto digits = [&] {
    while (!at_end() && is_digit(text_[pos_])) ++pos_;
  };

  if (text_[pos_] == '-') ++pos_;
  if (at_end()) return std::unexpected(error("EOF while parsing a value"));
  if (text_[pos_] == '0') {
    ++pos_;
    // JSON allows no leading zeros, so "01" fails at the 1 instead of being read as 0 with
    // something left over.
    if (!at_end() && is_digit(text_[pos_])) return std::unexpected(error_at_next("invalid number"));
  } else if (is_digit(text_[pos_])) {
    digits();
  } else {
    return std::unexpected(error_at_next("invalid number"));
  }
  integer_form = true;
  if (!at_end() && text_[pos_] == '.') {
    integer_form = false;
    ++pos_;
    if (at_end()) return std::unexpected(error("EOF while parsing a value"));
    if (!is_digit(text_[pos_])) return std::unexpected(error_at_next("invalid number"));
    digits();
  }
  if (!at_end() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    integer_form = false;
    ++pos_;
    if (!at_end() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
    if (at_end()) return std::unexpected(error("EOF while parsing a value"));
    if (!is_digit(text_[pos_])) return std::unexpected(error_at_next("invalid number"));
    digits();
  }
  return {};
}

std::expected<JsonNumber, JsonError> JsonReader::read_number() {
  const std::size_t start = pos_;
  JsonNumber number;
  number.negative = text_[pos_] == '-';
  bool integer_form = false;
  if (auto status = scan_number(integer_form); !status) return std::unexpected(std::move(status.error()));
  number.text = std::string(text_.substr(start, pos_ - start));

  if (integer_form) {
    // The minus is cut off because from_chars accepts none for an unsigned type.
    const std::string_view magnitude_text = std::string_view(number.text).substr(number.negative ? 1 : 0);
    const auto [ptr, ec] =
        std::from_chars(magnitude_text.data(), magnitude_text.data() + magnitude_text.size(), number.magnitude);
    // This is 9223372036854775808, the size of the lowest long long. It is one more than the
    // highest, so the addition is done in the unsigned type, where it cannot overflow.
    constexpr auto MIN_MAGNITUDE = static_cast<unsigned long long>(std::numeric_limits<long long>::max()) + 1;
    // Negative zero and integers past 64 bits are kept as floating point values.
    number.is_integer = ec == std::errc() && (!number.negative || (number.magnitude > 0 && number.magnitude <= MIN_MAGNITUDE));
  }
  // The double is filled in for integers too, so number.value can be used whatever is_integer
  // says.
  const auto [ptr, ec] = std::from_chars(number.text.data(), number.text.data() + number.text.size(), number.value);
  if (ec == std::errc::result_out_of_range) {
    // from_chars reports overflow and underflow with the same code and leaves the value unchanged,
    // so the text decides: "1e400" is an error, while "1e-400" becomes a zero that keeps its sign.
    if (decimal_order(number.text) > 0) return std::unexpected(error("number out of range"));
    number.value = number.negative ? -0.0 : 0.0;
  }
  return number;
}

// Checks only the letters of the word, not what comes after: in "truex" the word passes and the x
// is left for the next read to refuse. A mismatch is reported at the letter that differs.
JsonStatus JsonReader::read_word(std::string_view word) {
  for (const char expected : word) {
    if (pos_ == text_.size()) return std::unexpected(error("EOF while parsing a value"));
    if (text_[pos_] != expected) return std::unexpected(error_at_next("expected ident"));
    ++pos_;
  }
  return {};
}

// Follows read_string_body escape by escape but builds no text.
JsonStatus JsonReader::skip_string_body() {
  for (;;) {
    std::string_view run;
    const auto escape = read_string_run(run);
    if (!escape) return std::unexpected(escape.error());
    if (!*escape) return {};
    switch (**escape) {
      case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't': continue;
      case 'u': break;
      default: return std::unexpected(error("invalid escape"));
    }
    // What code point the digits make (a lone surrogate too) does not matter here.
    if (auto digits = read_hex4(); !digits) return std::unexpected(std::move(digits.error()));
  }
}

// Called after an item of a list or object. True means the container was closed and its bracket
// consumed; false means a comma was consumed and pos_ stands on the first character of the next
// item.
std::expected<bool, JsonError> JsonReader::read_item_end(char close) {
  const bool list = close == ']';
  const auto next = peek();
  if (!next) return std::unexpected(error(eof_inside(list)));
  if (*next == close) {
    advance();
    return true;
  }
  if (*next != ',') return std::unexpected(error_at_next(list ? "expected `,` or `]`" : "expected `,` or `}`"));
  advance();
  const auto following = peek();
  if (!following) return std::unexpected(error("EOF while parsing a value"));
  // Looking past the comma catches "[1,]" here, with the error at the bracket, so the code that
  // reads the next item never meets a closing bracket.
  if (*following == close) return std::unexpected(error_at_next("trailing comma"));
  return false;
}

// Consumes one quoted name and its colon, so that the next thing to read is the member's value.
JsonStatus JsonReader::skip_member_key() {
  const auto next = peek();
  if (!next) return std::unexpected(error("EOF while parsing an object"));
  if (*next != '"') return std::unexpected(error_at_next("key must be a string"));
  advance();
  if (auto status = skip_string_body(); !status) return status;
  const auto colon = peek();
  if (!colon) return std::unexpected(error("EOF while parsing an object"));
  if (*colon != ':') return std::unexpected(error_at_next("expected `:`"));
  advance();
  return {};
}

// Starts one value. False means the value is complete; true means a container was opened and
// pushed, and its first inner value must be read next.
std::expected<bool, JsonError> JsonReader::skip_value_start(std::vector<char>& open) {
  const auto next = peek_value();
  if (!next) return std::unexpected(next.error());
  switch (*next) {
    case '"': {
      advance();
      if (auto status = skip_string_body(); !status) return std::unexpected(std::move(status.error()));
      return false;
    }
    case '[':
    case '{': {
      const bool list = *next == '[';
      advance();
      const auto first = peek();
      if (!first) return std::unexpected(error(eof_inside(list)));
      // An empty container is complete at once and is never pushed, so every entry of open has at
      // least one item.
      if (*first == closing(*next)) {
        advance();
        return false;
      }
      // An object's first name is passed here, and its later ones in skip_after_value, so
      // skip_value deals only with values.
      if (!list) {
        if (auto status = skip_member_key(); !status) return std::unexpected(std::move(status.error()));
      }
      open.push_back(*next);
      return true;
    }
    case 't':
    case 'f':
    case 'n': {
      const std::string_view word = *next == 't' ? "true" : *next == 'f' ? "false" : "null";
      if (auto status = read_word(word); !status) return std::unexpected(std::move(status.error()));
      return false;
    }
    default: {
      if (*next != '-' && !is_digit(*next)) return std::unexpected(error_at_next("expected value"));
      bool integer_form = false;
      if (auto status = scan_number(integer_form); !status) return std::unexpected(std::move(status.error()));
      return false;
    }
  }
}

// Called when a value is complete. It either empties the stack, which ends the whole skip, or
// stops where the next value must start.
JsonStatus JsonReader::skip_after_value(std::vector<char>& open) {
  while (!open.empty()) {
    const auto closed = read_item_end(closing(open.back()));
    if (!closed) return std::unexpected(closed.error());
    if (*closed) {
      open.pop_back();
      // A container that closes is itself a finished item of the one around it, so the outer one
      // is asked next: after the 1 in {"a":[1]} both brackets are closed in this loop.
      continue;
    }
    if (open.back() == '{') return skip_member_key();
    return {};
  }
  return {};
}

JsonStatus JsonReader::skip_value() {
  // The open containers are kept on a stack of their own, not the call stack: a dropped value
  // may nest as deep as it likes. Only its syntax is checked, with the texts of read_value.
  std::vector<char> open;
  do {
    const auto opened = skip_value_start(open);
    if (!opened) return std::unexpected(opened.error());
    // In a do-while loop continue jumps to the condition, which holds because a container has just
    // been pushed.
    if (*opened) continue;
    if (auto status = skip_after_value(open); !status) return status;
  } while (!open.empty());
  return {};
}

// Builds a value by recursion: the callbacks given to read_elements and read_members call it again
// for each inner value. It stops right after the value, so a caller reading a whole text must call
// finish to refuse what follows.
std::expected<JsonValue, JsonError> JsonReader::read_value() {
  const auto next = peek_value();
  if (!next) return std::unexpected(next.error());
  switch (*next) {
    case '"': {
      advance();
      auto text = read_string_body();
      if (!text) return std::unexpected(std::move(text.error()));
      return JsonValue(std::move(*text));
    }
    case '[': {
      if (auto status = enter_container(); !status) return std::unexpected(std::move(status.error()));
      JsonValue::Array elements;
      auto status = read_elements([&]() -> JsonStatus {
        auto element = read_value();
        if (!element) return std::unexpected(std::move(element.error()));
        elements.push_back(std::move(*element));
        return {};
      });
      if (!status) return std::unexpected(std::move(status.error()));
      return JsonValue(std::move(elements));
    }
    case '{': {
      if (auto status = enter_container(); !status) return std::unexpected(std::move(status.error()));
      JsonValue::Object members;
      // Carries the name from the first callback to the second. A nested object has its own key,
      // because each call of read_value has its own locals.
      std::string key;
      auto status = read_members(
          [&](std::string name) -> JsonStatus {
            key = std::move(name);
            return {};
          },
          [&]() -> JsonStatus {
            auto member = read_value();
            if (!member) return std::unexpected(std::move(member.error()));
            // When a name occurs twice the later value replaces the earlier one: {"a":1,"a":2}
            // keeps 2.
            members.insert_or_assign(std::move(key), std::move(*member));
            return {};
          });
      if (!status) return std::unexpected(std::move(status.error()));
      return JsonValue(std::move(members));
    }
    case 't':
    case 'f': {
      const bool truth = *next == 't';
      if (auto status = read_word(truth ? "true" : "false"); !status) return std::unexpected(std::move(status.error()));
      return JsonValue(truth);
    }
    case 'n': {
      if (auto status = read_word("null"); !status) return std::unexpected(std::move(status.error()));
      return JsonValue();
    }
    default:
      if (*next == '-' || is_digit(*next)) {
        auto number = read_number();
        if (!number) return std::unexpected(std::move(number.error()));
        // The source text is kept beside the double, so digits that a double cannot hold are not
        // lost.
        return JsonValue(JsonValue::Number{std::move(number->text), number->value});
      }
      return std::unexpected(error_at_next("expected value"));
  }
}

// Builds the error for a value of the wrong kind at the current place. Strings, words and numbers
// are read first, so the position is after them, and a syntax error inside one is returned instead
// of the type error.
JsonError JsonReader::invalid_type(std::string_view expected) {
  const auto next = peek_value();
  if (!next) return next.error();
  std::string found;
  switch (*next) {
    case '"': {
      advance();
      auto text = read_string_body();
      if (!text) return std::move(text.error());
      found = "string " + quote_for_message(*text);
      break;
    }
    // A list or an object is only looked at, not read: the error stands before it.
    case '[': found = "sequence"; break;
    case '{': found = "map"; break;
    case 't':
    case 'f': {
      const bool truth = *next == 't';
      if (auto status = read_word(truth ? "true" : "false"); !status) return std::move(status.error());
      found = truth ? "boolean `true`" : "boolean `false`";
      break;
    }
    case 'n':
      if (auto status = read_word("null"); !status) return std::move(status.error());
      found = "null";
      break;
    default: {
      if (*next != '-' && !is_digit(*next)) return error_at_next("expected value");
      auto number = read_number();
      if (!number) return std::move(number.error());
      found = describe_number(*number);
      break;
    }
  }
  return error(fmt::format("invalid type: {}, expected {}", found, expected));
}

// White space may follow the value, as peek passes over it; anything else is an error at its first
// character.
JsonStatus JsonReader::finish() {
  if (peek()) return std::unexpected(error_at_next("trailing characters"));
  return {};
}

// Integers are printed from their magnitude, so all their digits are exact. Negative zero and
// integers too large for the integer form appear as floating point, such as `-0.0`.
std::string describe_number(const JsonNumber& number) {
  if (number.is_integer) {
    return fmt::format("integer `{}{}`", number.negative ? "-" : "", number.magnitude);
  }
  return fmt::format("floating point `{}`", shortest_decimal(number.value));
}

// Quotes a string for an error message so that it stays on one line and control characters show as
// escapes.
std::string quote_for_message(std::string_view text) {
  std::string out = "\"";
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const char32_t c = decode_utf8(text, pos);
    switch (c) {
      case U'"': out += "\\\""; break;
      case U'\\': out += "\\\\"; break;
      case U'\n': out += "\\n"; break;
      case U'\r': out += "\\r"; break;
      case U'\t': out += "\\t"; break;
      case U'\0': out += "\\0"; break;
      default:
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
          out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
        } else {
          // Copies the character's own bytes from start to pos, so nothing has to be encoded
          // again.
          out.append(text.substr(start, pos - start));
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace quorvane
