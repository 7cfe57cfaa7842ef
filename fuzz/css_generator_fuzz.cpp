// Fuzz target: one class token through Spell::create and generate_css (and the spells of
// its template or scroll, as the CSS builder generates them), with variables that refer to
// each other, a custom animation and a pass-through optimiser.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/css_builder/css_builder_base.hpp"
#include "core/css_generator/css_generator_base.hpp"
#include "core/spell/spell.hpp"
#include "fuzz_check.hpp"
#include "platform/unicode.hpp"

using namespace quorvane;

namespace {

using fuzz::PassThroughOptimizer;

struct Fixture {
  PassThroughOptimizer optimizer;
  // Sorted by name, as the configuration keeps them.
  std::optional<Variables> variables = Variables{
      {"a", "$b"},           {"b", "$a"},          {"brand", "q-darken(#336699 10)"}, {"empty", ""},
      {"fluid", "mfs(1rem_2rem)"}, {"glow", "my-glow"}, {"loop", "$loop$loop"},       {"white", "#fff"},
  };
  CustomAnimations custom_animations = {
      {"my-glow",
       "@keyframes my-glow {\n  to { opacity: 1; }\n}\n\n.QUORVANE_CSS_ANIMATION {\n  animation-name: my-glow;\n}\n"},
      {"no-placeholder", "@keyframes no-placeholder { to { opacity: 1; } }"},
  };
  std::optional<ScrollMap> scrolls = ScrollMap{
      {"btn", {"p=$", "c=$", "md__bg=red"}},
      {"anim", {"q-anim=my-glow", "anim=fade-in_1s"}},
      {"self", {"self"}},
  };
  std::optional<CssGenerator> generator;

  Fixture() {
    auto made = CssGenerator::create(optimizer, variables, custom_animations);
    FUZZ_CHECK(made.has_value());
    generator.emplace(std::move(*made));
  }
};

const Fixture& fixture() {
  static const Fixture f;
  return f;
}

void generate(const Spell& spell) {
  const auto generated = generate_css(*fixture().generator, spell);
  if (!generated) {
    FUZZ_CHECK(!generated.error().message().empty());
    return;
  }
  if (!*generated) return;
  FUZZ_CHECK(!(*generated)->css.empty());
  FUZZ_CHECK(!(*generated)->selector.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  if (!is_valid_utf8(text)) return 0;  // tokens come from UTF-8 source files

  const Fixture& f = fixture();
  const auto spell = Spell::create(text, f.scrolls);
  if (!spell || !*spell) return 0;

  generate(**spell);
  if ((*spell)->scroll_spells) {
    for (const Spell& inner : *(*spell)->scroll_spells) generate(inner);
  }
  // As the CSS builder folds it: the parts under the outer selector and area.
  (void)build_rules_from_spells(*f.generator, {**spell});
  return 0;
}
