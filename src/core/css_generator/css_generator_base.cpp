// generate_css: selector, property, value rewriting, one of four arms, media area.
// The three animation arms take the value as rewritten, without colour or size steps.
#include "core/css_generator/css_generator_base.hpp"

#include "animations/animations.hpp"
#include "core/css_generator/class_selector.hpp"
#include "core/css_generator/color_functions.hpp"
#include "core/css_generator/declaration_rule.hpp"
#include "core/css_generator/fluid_sizes.hpp"
#include "core/css_generator/media_area.hpp"
#include "core/spell/property_names.hpp"
#include "platform/text.hpp"

namespace quorvane {
namespace {

// Group 1 is the name and group 2 the arguments up to the first ")", so with a nested call the
// match ends at the inner ")".
constexpr std::string_view FUNCTION_CALL_PATTERN = R"((\w+)\(([^)]*)\))";
constexpr std::string_view UNIT_PATTERN = "[a-zA-Z]+";
// Takes no sign and needs a digit before the point: in "-1.5" it finds "1.5", in ".5" only "5".
constexpr std::string_view NUMBER_PATTERN = R"((\d+(\.\d+)?))";
constexpr std::string_view ANIMATION_PLACEHOLDER_PATTERN = R"((?m)(\.QUORVANE_CSS_ANIMATION\s*\{[^}]*\}))";
// Must stay the class name used in the pattern above: the pattern finds the rule, and
// named_animation_rule swaps this text for the selector.
constexpr std::string_view PLACEHOLDER_CLASS = ".QUORVANE_CSS_ANIMATION";

// Underscores become spaces, then each variable ($name) in list order is replaced; a
// replacement may hold references that later variables replace.
std::string rewrite_value(std::string_view target, const std::optional<Variables>& variables) {
  // Done before the variables, so underscores inside a replacement survive.
  std::string value = replace_all_text(target, "_", " ");
  if (!variables) return value;
  for (const auto& [name, replacement] : *variables) {
    // Every later pass looks for a "$": once none is left, none can change the text.
    if (value.find('$') == std::string::npos) break;
    // The search knows no end of a name: with main = red, "$main-dark" becomes "red-dark" if main
    // is handled before main-dark. The list order therefore matters for names that begin alike.
    std::string reference;
    reference.reserve(name.size() + 1);
    reference.push_back('$');
    reference.append(name);
    if (value.find(reference) == std::string::npos) continue;
    value = replace_all_text(value, reference, replacement);
  }
  return value;
}

struct ArmResult {
  std::string css;
  std::optional<std::string> extra_css;
};

Result<ArmResult> named_animation_rule(const CssGenerator& generator, std::string_view selector,
                                       std::string_view value) {
  const AnimationTable& builtin = builtin_animations();
  std::optional<std::string_view> animation_template;
  // Built-in animations are looked up first, so a custom one with the same name is not reached.
  if (const auto it = builtin.find(value); it != builtin.end()) {
    animation_template = it->second;
  } else if (const auto custom = generator.custom_animations().find(std::string(value));
             custom != generator.custom_animations().end()) {
    animation_template = custom->second;
  }
  if (!animation_template) return fail(EngineError::invalid_spell_format(std::string(value)));
  auto parts = split_animation_template(generator.animation_placeholder_regex(), *animation_template, value);
  if (!parts) return fail(parts.error());
  auto& [keyframes, placeholder_rule] = *parts;
  return ArmResult{replace_all_text(placeholder_rule, PLACEHOLDER_CLASS, selector), std::move(keyframes)};
}

}  // namespace

Result<CssGenerator> CssGenerator::create(const CssOptimizer& optimizer, const std::optional<Variables>& variables,
                                          const CustomAnimations& custom_animations) {
  auto function_call = Regex::compile(FUNCTION_CALL_PATTERN);
  if (!function_call) return fail(EngineError::regex(RegexError{"Invalid regex pattern"}));
  auto unit = Regex::compile(UNIT_PATTERN);
  if (!unit) return fail(EngineError::regex(unit.error()));
  auto number = Regex::compile(NUMBER_PATTERN);
  if (!number) return fail(EngineError::regex(number.error()));
  // A fixed pattern that always compiles; should it not, the fault is reported like the others.
  auto placeholder = Regex::compile(ANIMATION_PLACEHOLDER_PATTERN);
  if (!placeholder) return fail(EngineError::regex(placeholder.error()));
  // The generator keeps the addresses of the variables, animations and optimiser. Pass a real
  // std::optional<Variables> that lives on: a plain Variables would convert to a temporary, and
  // the stored pointer would dangle.
  return CssGenerator(variables, custom_animations, std::move(*function_call), std::move(*unit), std::move(*number),
                      std::move(*placeholder), optimizer);
}

Result<std::optional<GeneratedCss>> generate_css(const CssGenerator& generator, const Spell& spell) {
  // Built before the property is looked up, so an empty class text is an error even when the
  // property is unknown.
  auto selectors = create_class_selector(spell.raw_spell, spell.effects, spell.focus, spell.with_template);
  if (!selectors) return fail(selectors.error());

  std::string_view property;
  if (spell.component.size() >= 2 && spell.component.starts_with("--")) {
    property = spell.component;
  } else if (const auto full_name = lookup_property_name(spell.component)) {
    property = *full_name;
  } else {
    return std::optional<GeneratedCss>{};
  }

  std::string value = rewrite_value(spell.component_target, generator.variables());

  ArmResult arm;
  const std::string& selector = selectors->selector;
  if (property == "animation" || property == "animation-name") {
    auto keyframes =
        find_animation_keyframes(generator.custom_animations(), generator.animation_placeholder_regex(), value);
    if (!keyframes) return fail(keyframes.error());
    arm.css = declaration_rule(selector, property, value);
    arm.extra_css = std::move(*keyframes);
  } else if (property == "q-anim") {
    // No "q-anim" declaration is written: the whole rule comes from the animation's template, and
    // a name in neither table is an error.
    auto named = named_animation_rule(generator, selector, value);
    if (!named) return fail(named.error());
    arm = std::move(*named);
  } else {
    // Colour calls are resolved first, so the size step sees the hex text instead of a call it
    // might match as a function.
    const std::string colored = apply_color_function(value);
    const SizePatterns patterns{generator.function_call_regex(), generator.unit_regex(), generator.number_regex()};
    auto rule = generate_rule_with_fluid_values(patterns, colored, selector, property);
    if (!rule) return fail(rule.error());
    arm.css = std::move(*rule);
  }

  // Only the rule is wrapped; the keyframes stay apart in extra_css.
  if (!spell.area.empty()) arm.css = wrap_in_media(spell.area, arm.css);
  // `selector` is a reference into `selectors`, so the selector is moved out only here, after its
  // last use.
  return std::optional<GeneratedCss>{GeneratedCss{std::move(arm.css), std::move(selectors->selector),
                                                  std::move(selectors->base_selector), std::move(arm.extra_css)}};
}

}  // namespace quorvane
