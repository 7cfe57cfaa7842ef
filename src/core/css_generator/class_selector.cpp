// Selector escaping over the bytes of a class text: only ASCII characters are ever
// escaped, so non-ASCII bytes are copied through untouched, whatever their encoding.
// A class name may not start like a number, so a leading digit gets a code-point escape.
#include "core/css_generator/class_selector.hpp"

#include "buffer/message_buffer.hpp"
#include "platform/text.hpp"
#include "platform/unicode.hpp"

namespace quorvane {
namespace {

// U+0021..U+002C, U+002E, U+002F, U+003A..U+0040, U+005B..U+0060, U+007B..U+007E.
constexpr bool is_escaped_punctuation(char32_t c) {
  return (c >= 0x21 && c <= 0x2C) || c == 0x2E || c == 0x2F || (c >= 0x3A && c <= 0x40) ||
         (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
}

thread_local std::size_t space_notices = 0;
thread_local bool notices_deferred = false;

void raise_space_notice() {
  if (!notices_deferred) add_message(std::string(SPACE_NOTICE));
  ++space_notices;
}

void append_escaped_ascii(std::string& out, char c) {
  if (c == ' ') {
    raise_space_notice();
  } else if (is_escaped_punctuation(static_cast<unsigned char>(c))) {
    out += '\\';
  }
  out += c;
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// "\3D " for the digit D: an identifier cannot start with a digit, nor with "-" and a
// digit, and "\" before a hex digit would start a code-point escape, so the code point
// is written out; the space ends the escape and is not part of the class.
void append_code_point_escape(std::string& out, char digit) {
  out += "\\3";
  out += digit;
  out += ' ';
}

}  // namespace

std::size_t space_notices_raised() { return space_notices; }

void queue_space_notices(std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) raise_space_notice();
}

SpaceNoticeDeferral::SpaceNoticeDeferral() : outer_(notices_deferred) { notices_deferred = true; }

SpaceNoticeDeferral::~SpaceNoticeDeferral() { notices_deferred = outer_; }

std::string escape_selector_char(char32_t c) {
  std::string out;
  if (c < 0x80) {
    append_escaped_ascii(out, static_cast<char>(c));
  } else {
    append_utf8(out, c);
  }
  return out;
}

Result<ClassSelector> create_class_selector(std::string_view class_text, std::string_view effects,
                                            std::string_view focus, bool with_template) {
  if (class_text.empty()) return fail(EngineError::invalid_spell_format(std::string(class_text)));

  std::string escaped;
  escaped.reserve(class_text.size() * 2 + 3);
  // In a template the class text follows ".q\!", so only a plain class starts with it.
  std::size_t digit_at = std::string_view::npos;
  if (!with_template) digit_at = class_text.starts_with('-') ? 1 : 0;
  for (std::size_t i = 0; i < class_text.size(); ++i) {
    const char c = class_text[i];
    if (i == digit_at && is_ascii_digit(c)) {
      append_code_point_escape(escaped, c);
    } else if (static_cast<unsigned char>(c) < 0x80) {
      append_escaped_ascii(escaped, c);
    } else {
      escaped += c;
    }
  }

  ClassSelector result;
  std::string& base = result.base_selector;
  base.reserve(escaped.size() + 6);
  base.append(with_template ? ".q\\!" : ".");
  base.append(escaped);
  if (with_template) base.append("\\;");

  result.selector = result.base_selector;
  if (!effects.empty()) {
    result.selector += ':';
    result.selector += replace_all_text(effects, ",", ":");
  }
  result.selector += replace_all_text(focus, "_", " ");
  return result;
}

}  // namespace quorvane
