// The CSS generator: one spell to its rule text (`CssGenerator`, `generate_css`), with the
// property resolved, the value rewritten and the animation, colour and fluid-size arms.
#pragma once

#include <optional>
#include <string>

#include "core/config/config_fs.hpp"
#include "core/engine_error.hpp"
#include "core/spell/spell.hpp"
#include "infrastructure/css_optimizer/css_optimizer.hpp"
#include "platform/regex.hpp"

namespace quorvane {

struct GeneratedCss {
  // One rule (plus its mrs media rules), wrapped in the area's media query when there is one.
  std::string css;
  std::string selector;
  std::string base_selector;
  // The @keyframes text an animation spell needs; never wrapped in the area's query.
  std::optional<std::string> extra_css;

  bool operator==(const GeneratedCss&) const = default;
};

// Borrows the configuration's variables and custom animations and the build's optimiser,
// which must all outlive it; owns its four compiled patterns. Never changes once made.
class CssGenerator {
 public:
  static Result<CssGenerator> create(const CssOptimizer& optimizer, const std::optional<Variables>& variables,
                                     const CustomAnimations& custom_animations);

  const std::optional<Variables>& variables() const { return *variables_; }
  const CustomAnimations& custom_animations() const { return *custom_animations_; }
  const Regex& function_call_regex() const { return function_call_regex_; }
  const Regex& unit_regex() const { return unit_regex_; }
  const Regex& number_regex() const { return number_regex_; }
  const Regex& animation_placeholder_regex() const { return animation_placeholder_regex_; }
  // The build's optimiser. The generator never calls it; it carries it because the generator's
  // interface fixes that field, and the sheet steps, handed only the generator, reach it here.
  const CssOptimizer& optimizer() const { return *optimizer_; }

 private:
  CssGenerator(const std::optional<Variables>& variables, const CustomAnimations& custom_animations,
               Regex function_call, Regex unit, Regex number, Regex animation_placeholder,
               const CssOptimizer& optimizer)
      : variables_(&variables),
        custom_animations_(&custom_animations),
        function_call_regex_(std::move(function_call)),
        unit_regex_(std::move(unit)),
        number_regex_(std::move(number)),
        animation_placeholder_regex_(std::move(animation_placeholder)),
        optimizer_(&optimizer) {}

  const std::optional<Variables>* variables_;
  const CustomAnimations* custom_animations_;
  Regex function_call_regex_;
  Regex unit_regex_;
  Regex number_regex_;
  Regex animation_placeholder_regex_;
  const CssOptimizer* optimizer_;
};

// The CSS of one spell; nothing when its property is neither a custom property nor in the
// property table.
Result<std::optional<GeneratedCss>> generate_css(const CssGenerator& generator, const Spell& spell);

}  // namespace quorvane
