// Expansion of mfs and mrs calls. Converted calls are remembered by their position in the
// value, so only the calls themselves are rewritten, also where they touch other text.
#include "core/css_generator/fluid_sizes.hpp"

#include <charconv>
#include <cstdint>

#include "platform/text.hpp"
#include "platform/unicode.hpp"

namespace quorvane {
namespace {

constexpr double DEFAULT_MIN_VIEWPORT = 480;
constexpr double DEFAULT_MAX_VIEWPORT = 1280;
constexpr double SLOPE_FACTOR = 100;
constexpr std::string_view DEFAULT_MAX_SIZE = "0px";
constexpr std::string_view DEFAULT_VIEWPORT_UNIT = "px";

// Shortest decimal that reads back as the same double, positional, "-0" for negative zero.
std::string format_number(double value) {
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return std::string(buffer, result.ptr);
}

Result<std::string_view> unit_of(const Regex& unit_regex, std::string_view text) {
  const auto match = unit_regex.find(text);
  if (!match) return fail(EngineError::regex(match.error()));
  return *match ? (*match)->text() : std::string_view{};
}

// Byte length of the white-space character at pos, 0 when there is none (also for bytes
// that do not form a well-formed sequence).
std::size_t white_space_length(std::string_view text, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) return is_unicode_white_space(lead) ? 1 : 0;
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  if (pos + length > text.size() || !is_valid_utf8(text.substr(pos, length))) return 0;
  std::size_t next = pos;
  return is_unicode_white_space(decode_utf8(text, next)) ? length : 0;
}

// A piece of a word: literal value text, or a converted call.
struct Piece {
  std::string_view literal;
  std::size_t placeholder = SIZE_MAX;
};
using Word = std::vector<Piece>;

struct Conversion {
  std::size_t start;
  std::size_t end;
};

// Splits the value into words at runs of white space; a converted call is one piece of the
// word it stands in, so the spaces between its arguments never split it.
std::vector<Word> split_words(std::string_view value, const std::vector<Conversion>& conversions) {
  std::vector<Word> words;
  Word current;
  const auto end_word = [&] {
    if (!current.empty()) words.push_back(std::move(current));
    current.clear();
  };
  std::size_t pos = 0;
  std::size_t next_conversion = 0;
  while (pos < value.size()) {
    if (next_conversion < conversions.size() && pos == conversions[next_conversion].start) {
      current.push_back(Piece{{}, next_conversion});
      pos = conversions[next_conversion].end;
      ++next_conversion;
      continue;
    }
    const std::size_t limit = next_conversion < conversions.size() ? conversions[next_conversion].start : value.size();
    std::size_t literal_start = pos;
    while (pos < limit) {
      const std::size_t space = white_space_length(value, pos);
      if (space == 0) {
        ++pos;
        continue;
      }
      if (pos > literal_start) current.push_back(Piece{value.substr(literal_start, pos - literal_start)});
      end_word();
      pos += space;
      literal_start = pos;
    }
    if (pos > literal_start) current.push_back(Piece{value.substr(literal_start, pos - literal_start)});
  }
  end_word();
  return words;
}

template <class PlaceholderText>
void append_word(std::string& out, const Word& word, PlaceholderText& placeholder_text) {
  for (const Piece& piece : word) {
    if (piece.placeholder == SIZE_MAX) {
      out += piece.literal;
    } else {
      out += placeholder_text(piece.placeholder);
    }
  }
}

// The words with each converted call written as placeholder_text gives it, joined by one space.
template <class PlaceholderText>
std::string join_words(const std::vector<Word>& words, PlaceholderText&& placeholder_text) {
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out += ' ';
    append_word(out, words[i], placeholder_text);
  }
  return out;
}

bool contains(const std::vector<std::string>& texts, std::string_view text) {
  for (const std::string& t : texts) {
    if (t == text) return true;
  }
  return false;
}

std::string brace_list(const std::vector<std::string>& texts) {
  std::string out = "{";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += ", ";
    out += '"';
    out += texts[i];
    out += '"';
  }
  out += '}';
  return out;
}

}  // namespace

Result<double> parse_numeric_value(const Regex& number_regex, std::string_view text) {
  const auto found = number_regex.find(text);
  if (!found) return fail(EngineError::regex(found.error()));
  const auto& match = *found;
  if (!match) return fail(EngineError::invalid_input("No numeric value found in: " + std::string(text)));
  const std::string_view digits = match->group_or_empty(1);
  double value = 0;
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (result.ptr == digits.data() + digits.size()) {
    if (result.ec == std::errc{}) return value;
    // Out of range: a number too small for a double reads as 0; one too large for a finite
    // double cannot be computed with and fails like an unreadable one.
    if (result.ec == std::errc::result_out_of_range && digits.find_first_of("123456789") >= digits.find('.')) {
      return 0.0;
    }
  }
  return fail(EngineError::invalid_input("Failed to parse unit from value: " + std::string(text)));
}

Result<std::optional<FluidExpansion>> expand_fluid_sizes(const SizePatterns& patterns, std::string_view value,
                                                         const std::vector<RegexMatch>& calls,
                                                         std::string_view property, std::string_view selector) {
  // The call counter of the keys mfs_N and mrs_N is the index into these two lists.
  std::vector<FluidPlaceholder> placeholders;
  std::vector<Conversion> conversions;
  std::vector<std::string> screen_set;
  std::vector<ScreenSizeValues> screens;

  for (const RegexMatch& call : calls) {
    const std::string_view name = call.group_or_empty(1);
    const bool is_fluid = name == "mfs";
    if (!is_fluid && name != "mrs") continue;

    const auto pieces = split_text(call.group_or_empty(2), " ");
    const std::string_view min_text = pieces[0];
    const std::string_view max_text = pieces.size() > 1 ? pieces[1] : DEFAULT_MAX_SIZE;
    const std::optional<std::string_view> min_vw_text =
        pieces.size() > 2 ? std::optional<std::string_view>(pieces[2]) : std::nullopt;
    const std::optional<std::string_view> max_vw_text =
        pieces.size() > 3 ? std::optional<std::string_view>(pieces[3]) : std::nullopt;

    const auto min = parse_numeric_value(patterns.number, min_text);
    if (!min) return fail(min.error());
    const auto max = parse_numeric_value(patterns.number, max_text);
    if (!max) return fail(max.error());
    double min_vw = DEFAULT_MIN_VIEWPORT;
    if (min_vw_text) {
      const auto parsed = parse_numeric_value(patterns.number, *min_vw_text);
      if (!parsed) return fail(parsed.error());
      min_vw = *parsed;
    }
    double max_vw = DEFAULT_MAX_VIEWPORT;
    if (max_vw_text) {
      const auto parsed = parse_numeric_value(patterns.number, *max_vw_text);
      if (!parsed) return fail(parsed.error());
      max_vw = *parsed;
    }
    const auto min_unit_found = unit_of(patterns.unit, min_text);
    if (!min_unit_found) return fail(min_unit_found.error());
    const auto max_unit_found = unit_of(patterns.unit, max_text);
    if (!max_unit_found) return fail(max_unit_found.error());
    const std::string_view min_unit = *min_unit_found;
    const std::string_view max_unit = *max_unit_found;

    FluidPlaceholder placeholder;
    if (is_fluid) {
      if (min_unit != max_unit) return fail(EngineError::invalid_input("Units must be consistent"));
      if (max_vw == min_vw) return fail(EngineError::invalid_input("Viewport widths must differ"));
      const double slope = (*max - *min) / (max_vw - min_vw);
      const double intercept = *min - min_vw * slope;
      placeholder.base = "clamp(";
      placeholder.base += min_text;
      placeholder.base += ", ";
      placeholder.base += format_number(slope * SLOPE_FACTOR);
      placeholder.base += "vw + ";
      placeholder.base += format_number(intercept);
      placeholder.base += min_unit;
      placeholder.base += ", ";
      placeholder.base += max_text;
      placeholder.base += ')';
    } else {
      const auto min_vw_found =
          min_vw_text ? unit_of(patterns.unit, *min_vw_text) : Result<std::string_view>(DEFAULT_VIEWPORT_UNIT);
      if (!min_vw_found) return fail(min_vw_found.error());
      const auto max_vw_found =
          max_vw_text ? unit_of(patterns.unit, *max_vw_text) : Result<std::string_view>(DEFAULT_VIEWPORT_UNIT);
      if (!max_vw_found) return fail(max_vw_found.error());
      const std::string_view min_vw_unit = *min_vw_found;
      const std::string_view max_vw_unit = *max_vw_found;
      std::string min_screen = format_number(min_vw);
      min_screen += min_vw_unit;
      std::string max_screen = format_number(max_vw);
      max_screen += max_vw_unit;

      if (screen_set.empty()) {
        screen_set.push_back(min_screen);
        if (max_screen != min_screen) screen_set.push_back(max_screen);
      } else if (screen_set.size() == 2) {
        if (!contains(screen_set, min_screen) || !contains(screen_set, max_screen)) {
          return fail(EngineError::invalid_input("Different screen sizes are not allowed in one rule"));
        }
      } else {
        return fail(EngineError::invalid_input("Unexpected screen size state: " + brace_list(screen_set)));
      }

      // A call whose units disagree is not converted and stays in the value as written.
      if (min_unit != max_unit || min_unit != min_vw_unit || min_unit != max_vw_unit) continue;
      // Equal widths would divide by zero in calc() and give one screen for two sizes.
      if (max_vw == min_vw) return fail(EngineError::invalid_input("Viewport widths must differ"));

      std::string calc = "calc(";
      calc += min_text;
      calc += " + ";
      calc += format_number(*max - *min);
      calc += " * ((100vw - ";
      calc += format_number(min_vw);
      calc += min_vw_unit;
      calc += ") / ";
      calc += format_number(max_vw - min_vw);
      calc += "))";

      for (const std::string* screen : {&min_screen, &max_screen}) {
        bool listed = false;
        for (const ScreenSizeValues& entry : screens) listed = listed || entry.screen == *screen;
        if (!listed) screens.push_back(ScreenSizeValues{*screen, {}});
      }
      placeholder.base = std::string(min_text);
      placeholder.responsive_size =
          ResponsiveSize{std::move(min_screen), std::move(calc), std::move(max_screen), std::string(max_text)};
    }
    placeholders.push_back(std::move(placeholder));
    conversions.push_back(Conversion{call.start(), call.end()});
  }

  const std::vector<Word> words = split_words(value, conversions);
  std::string base_value = join_words(words, [&](std::size_t i) -> const std::string& { return placeholders[i].base; });
  if (base_value == value) return std::optional<FluidExpansion>{};

  FluidExpansion expansion{std::move(base_value), {}};
  for (ScreenSizeValues& entry : screens) {
    const auto screen_text = [&](std::size_t i) -> const std::string& {
      const FluidPlaceholder& p = placeholders[i];
      if (!p.responsive_size) return p.base;
      // Every converted mrs call claims both screens of the list, so one of the two matches.
      return entry.screen == p.responsive_size->min_screen ? p.responsive_size->min_screen_value
                                                           : p.responsive_size->max_screen_value;
    };
    entry.values.reserve(words.size());
    for (const Word& word : words) {
      std::string text;
      append_word(text, word, screen_text);
      entry.values.push_back(std::move(text));
    }
    std::string& css = expansion.media_css;
    css += "@media screen and (min-width: ";
    css += entry.screen;
    css += ") {";
    css += selector;
    css += '{';
    css += property;
    css += ": ";
    for (std::size_t i = 0; i < entry.values.size(); ++i) {
      if (i > 0) css += ' ';
      css += entry.values[i];
    }
    css += ";}}";
  }
  return std::optional<FluidExpansion>{std::move(expansion)};
}

Result<std::string> generate_rule_with_fluid_values(const SizePatterns& patterns, std::string_view value,
                                                    std::string_view selector, std::string_view property) {
  const auto rule = [&](std::string_view body) {
    std::string out;
    out.reserve(selector.size() + property.size() + body.size() + 4);
    out += selector;
    out += '{';
    out += property;
    out += ':';
    out += body;
    out += ";}";
    return out;
  };
  const auto found = patterns.function_call.find_all(value);
  if (!found) return fail(EngineError::regex(found.error()));
  const std::vector<RegexMatch>& calls = *found;
  if (calls.empty()) return rule(value);
  auto expansion = expand_fluid_sizes(patterns, value, calls, property, selector);
  if (!expansion) return fail(expansion.error());
  if (!*expansion) return rule(value);
  std::string out = rule((*expansion)->base_value);
  out += (*expansion)->media_css;
  return out;
}

}  // namespace quorvane
