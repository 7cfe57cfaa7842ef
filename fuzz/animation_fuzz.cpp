// Fuzz target: the text of a custom animation file (quorvane/animations/<name>.css), split
// into keyframes and placeholder rule, found by value and turned into rules by animation spells.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "animations/animations.hpp"
#include "core/css_generator/css_generator_base.hpp"
#include "core/spell/spell.hpp"
#include "fuzz_check.hpp"
#include "platform/unicode.hpp"

using namespace quorvane;

namespace {

using fuzz::PassThroughOptimizer;

// The generator borrows the animation map, whose one custom entry each input replaces.
struct Fixture {
  PassThroughOptimizer optimizer;
  std::optional<Variables> variables;
  CustomAnimations custom{{"custom", ""}};
  std::optional<CssGenerator> generator;

  Fixture() {
    auto made = CssGenerator::create(optimizer, variables, custom);
    FUZZ_CHECK(made.has_value());
    generator.emplace(std::move(*made));
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  if (!is_valid_utf8(text)) return 0;  // animation files are read as UTF-8

  Fixture& f = fixture();
  const Regex& placeholder = f.generator->animation_placeholder_regex();
  const auto parts = split_animation_template(placeholder, text, "custom");
  if (parts) FUZZ_CHECK(parts->first.size() + parts->second.size() <= text.size());

  f.custom["custom"] = std::string(text);
  (void)find_animation_keyframes(f.custom, placeholder, "custom");
  (void)find_animation_keyframes(f.custom, placeholder, "1s custom ease");
  for (std::string_view token : {"q-anim=custom", "hover:q-anim=custom", "md__anim=custom_2s"}) {
    const auto spell = Spell::create(token, std::nullopt);
    FUZZ_CHECK(spell.has_value() && spell->has_value());
    (void)generate_css(*f.generator, **spell);
  }
  return 0;
}
