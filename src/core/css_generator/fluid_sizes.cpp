// Expansion of mfs and mrs calls. Converted calls are remembered by their position in the
// value, so only the calls themselves are rewritten, also where they touch other text.
#include "core/css_generator/fluid_sizes.hpp"

#include <charconv>
#include <cstdint>

#include "core/css_generator/declaration_rule.hpp"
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

struct ResponsiveSize {
  std::string min_screen;        // such as 480px
  std::string min_screen_value;  // the calc() text from the minimum width on
  std::string max_screen;        // such as 1280px
  std::string max_screen_value;  // the maximum size as written, from the maximum width on
};

// What one converted call stands for.
struct FluidPlaceholder {
  // mfs: the clamp() text; mrs: the minimum size as written.
  std::string base;
  std::optional<ResponsiveSize> responsive_size;
};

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
      const std::size_t space = white_space_length_at(value, pos);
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

// The arguments of one mfs or mrs call: minimum and maximum size, then the minimum and maximum
// screen width, each as written, read as a number and, for the sizes, with its unit.
struct SizeArguments {
  std::string_view min_text;
  std::string_view max_text;
  std::optional<std::string_view> min_vw_text;
  std::optional<std::string_view> max_vw_text;
  double min = 0;
  double max = 0;
  double min_vw = DEFAULT_MIN_VIEWPORT;
  double max_vw = DEFAULT_MAX_VIEWPORT;
  std::string_view min_unit;
  std::string_view max_unit;
};

// Reads the space-separated arguments of a call; a missing maximum is 0px, missing widths are
// the default ones. The numbers are read in order, then the units.
Result<SizeArguments> read_size_arguments(const SizePatterns& patterns, std::string_view text) {
  const auto pieces = split_text(text, " ");
  SizeArguments a;
  a.min_text = pieces[0];
  a.max_text = pieces.size() > 1 ? pieces[1] : DEFAULT_MAX_SIZE;
  if (pieces.size() > 2) a.min_vw_text = pieces[2];
  if (pieces.size() > 3) a.max_vw_text = pieces[3];

  const std::pair<std::optional<std::string_view>, double*> numbers[] = {
      {a.min_text, &a.min}, {a.max_text, &a.max}, {a.min_vw_text, &a.min_vw}, {a.max_vw_text, &a.max_vw}};
  for (const auto& [number_text, number] : numbers) {
    if (!number_text) continue;  // a width left out keeps its default
    const auto parsed = parse_numeric_value(patterns.number, *number_text);
    if (!parsed) return fail(parsed.error());
    *number = *parsed;
  }
  for (auto [size_text, unit] : {std::pair{a.min_text, &a.min_unit}, std::pair{a.max_text, &a.max_unit}}) {
    const auto found = unit_of(patterns.unit, size_text);
    if (!found) return fail(found.error());
    *unit = *found;
  }
  return a;
}

// mfs: one clamp() from the minimum to the maximum size, growing linearly between the widths.
Result<std::optional<FluidPlaceholder>> fluid_placeholder(const SizeArguments& a) {
  if (a.min_unit != a.max_unit) return fail(EngineError::invalid_input("Units must be consistent"));
  if (a.max_vw == a.min_vw) return fail(EngineError::invalid_input("Viewport widths must differ"));
  const double slope = (a.max - a.min) / (a.max_vw - a.min_vw);
  const double intercept = a.min - a.min_vw * slope;
  FluidPlaceholder placeholder;
  placeholder.base = "clamp(";
  placeholder.base += a.min_text;
  placeholder.base += ", ";
  placeholder.base += format_number(slope * SLOPE_FACTOR);
  placeholder.base += "vw + ";
  placeholder.base += format_number(intercept);
  placeholder.base += a.min_unit;
  placeholder.base += ", ";
  placeholder.base += a.max_text;
  placeholder.base += ')';
  return std::optional<FluidPlaceholder>{std::move(placeholder)};
}

// The screen widths of one rule's mrs calls: the first call's pair, which every later call
// must repeat, and the widths of the converted calls in first-seen order, one media rule each.
struct RuleScreens {
  std::vector<std::string> allowed;
  std::vector<std::string> listed;
};

// mrs: the minimum size as written, a calc() from the minimum width on and the maximum size from
// the maximum width on. Nothing when the units disagree: the call then stays as written.
Result<std::optional<FluidPlaceholder>> responsive_placeholder(const SizePatterns& patterns, const SizeArguments& a,
                                                              RuleScreens& screens) {
  const auto min_vw_found =
      a.min_vw_text ? unit_of(patterns.unit, *a.min_vw_text) : Result<std::string_view>(DEFAULT_VIEWPORT_UNIT);
  if (!min_vw_found) return fail(min_vw_found.error());
  const auto max_vw_found =
      a.max_vw_text ? unit_of(patterns.unit, *a.max_vw_text) : Result<std::string_view>(DEFAULT_VIEWPORT_UNIT);
  if (!max_vw_found) return fail(max_vw_found.error());
  const std::string_view min_vw_unit = *min_vw_found;
  const std::string_view max_vw_unit = *max_vw_found;
  std::string min_screen = format_number(a.min_vw);
  min_screen += min_vw_unit;
  std::string max_screen = format_number(a.max_vw);
  max_screen += max_vw_unit;

  std::vector<std::string>& allowed = screens.allowed;
  if (allowed.empty()) {
    allowed.push_back(min_screen);
    if (max_screen != min_screen) allowed.push_back(max_screen);
  } else if (allowed.size() == 2) {
    if (!contains(allowed, min_screen) || !contains(allowed, max_screen)) {
      return fail(EngineError::invalid_input("Different screen sizes are not allowed in one rule"));
    }
  } else {
    return fail(EngineError::invalid_input("Unexpected screen size state: " + brace_list(allowed)));
  }

  // A call whose units disagree is not converted and stays in the value as written.
  if (a.min_unit != a.max_unit || a.min_unit != min_vw_unit || a.min_unit != max_vw_unit) {
    return std::optional<FluidPlaceholder>{};
  }
  // Equal widths would divide by zero in calc() and give one screen for two sizes.
  if (a.max_vw == a.min_vw) return fail(EngineError::invalid_input("Viewport widths must differ"));

  std::string calc = "calc(";
  calc += a.min_text;
  calc += " + ";
  calc += format_number(a.max - a.min);
  calc += " * ((100vw - ";
  calc += format_number(a.min_vw);
  calc += min_vw_unit;
  calc += ") / ";
  calc += format_number(a.max_vw - a.min_vw);
  calc += "))";

  for (const std::string* screen : {&min_screen, &max_screen}) {
    if (!contains(screens.listed, *screen)) screens.listed.push_back(*screen);
  }
  FluidPlaceholder placeholder;
  placeholder.base = std::string(a.min_text);
  placeholder.responsive_size =
      ResponsiveSize{std::move(min_screen), std::move(calc), std::move(max_screen), std::string(a.max_text)};
  return std::optional<FluidPlaceholder>{std::move(placeholder)};
}

// "@media screen and (min-width: W) {selector{property: words;}}", each converted call written as
// it stands from that width on (its base text when it has no media rules).
void append_media_rule(std::string& css, const std::string& screen, const std::vector<Word>& words,
                       const std::vector<FluidPlaceholder>& placeholders, std::string_view selector,
                       std::string_view property) {
  css += "@media screen and (min-width: ";
  css += screen;
  css += ") {";
  css += selector;
  css += '{';
  css += property;
  css += ": ";
  css += join_words(words, [&](std::size_t i) -> const std::string& {
    const FluidPlaceholder& p = placeholders[i];
    if (!p.responsive_size) return p.base;
    // Every converted mrs call claims both screens of the list, so one of the two matches.
    return screen == p.responsive_size->min_screen ? p.responsive_size->min_screen_value
                                                   : p.responsive_size->max_screen_value;
  });
  css += ";}}";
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
  RuleScreens screens;

  for (const RegexMatch& call : calls) {
    const std::string_view name = call.group_or_empty(1);
    const bool is_fluid = name == "mfs";
    if (!is_fluid && name != "mrs") continue;

    const auto arguments = read_size_arguments(patterns, call.group_or_empty(2));
    if (!arguments) return fail(arguments.error());
    auto placeholder = is_fluid ? fluid_placeholder(*arguments) : responsive_placeholder(patterns, *arguments, screens);
    if (!placeholder) return fail(placeholder.error());
    if (!*placeholder) continue;
    placeholders.push_back(std::move(**placeholder));
    conversions.push_back(Conversion{call.start(), call.end()});
  }

  const std::vector<Word> words = split_words(value, conversions);
  std::string base_value = join_words(words, [&](std::size_t i) -> const std::string& { return placeholders[i].base; });
  if (base_value == value) return std::optional<FluidExpansion>{};

  FluidExpansion expansion{std::move(base_value), {}};
  for (const std::string& screen : screens.listed) {
    append_media_rule(expansion.media_css, screen, words, placeholders, selector, property);
  }
  return std::optional<FluidExpansion>{std::move(expansion)};
}

Result<std::string> generate_rule_with_fluid_values(const SizePatterns& patterns, std::string_view value,
                                                    std::string_view selector, std::string_view property) {
  const auto found = patterns.function_call.find_all(value);
  if (!found) return fail(EngineError::regex(found.error()));
  const std::vector<RegexMatch>& calls = *found;
  if (calls.empty()) return declaration_rule(selector, property, value);
  auto expansion = expand_fluid_sizes(patterns, value, calls, property, selector);
  if (!expansion) return fail(expansion.error());
  if (!*expansion) return declaration_rule(selector, property, value);
  std::string out = declaration_rule(selector, property, (*expansion)->base_value);
  out += (*expansion)->media_css;
  return out;
}

}  // namespace quorvane
