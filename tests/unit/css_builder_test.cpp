/*
 * Tests the steps that a CSS build is put together from, each called directly. Spells are turned
 * into rules, with plain rules ahead of media rules sorted by width; sections combine those rules
 * with custom properties and file texts; the file steps write outputs and inject critical CSS into
 * pages. `Fixture` supplies a generator whose optimiser records what it receives, and
 * `SectionFilesTest` adds a temporary working directory for the tests that touch the disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "core/css_builder/css_builder_base.hpp"
#include "core/css_builder/css_builder_fs.hpp"
#include "core/css_generator/class_selector.hpp"
#include "core/css_generator/css_generator_base.hpp"
#include "test_support.hpp"
#include "test_doubles.hpp"

namespace quorvane {
namespace {
namespace fs = std::filesystem;
using testing_support::RecordingOptimizer;
using testing_support::NoticeWatch;
using testing_support::read_text;
using testing_support::TempDir;
using testing_support::write_text;

struct Fixture {
  RecordingOptimizer optimizer;
  std::optional<Variables> variables;
  CustomAnimations animations;
  std::optional<ScrollMap> scrolls;
  // Built from the three members passed here, so it must be declared after them. `scrolls` is not
  // among them: it is used when a spell is created, which lets a test set it after the fixture
  // exists.
  CssGenerator generator = *CssGenerator::create(optimizer, variables, animations);

  // `Spell::create` has two layers: the outer one holds an error, the inner one is empty when the
  // token is no spell. A token that fails either way is reported and left out.
  std::vector<Spell> spells(std::initializer_list<std::string_view> tokens) const {
    std::vector<Spell> out;
    for (auto token : tokens) {
      auto spell = Spell::create(token, scrolls);
      EXPECT_TRUE(spell.has_value() && spell->has_value()) << token;
      if (spell && *spell) out.push_back(std::move(**spell));
    }
    return out;
  }
};

// A failed call is recorded as a test failure and gives an empty list, so the caller's own
// comparison still runs.
std::vector<std::string> rules_of(const Fixture& f, std::initializer_list<std::string_view> tokens) {
  auto rules = build_rules_from_spells(f.generator, f.spells(tokens));
  EXPECT_TRUE(rules.has_value()) << (rules ? "" : rules.error().message());
  return rules.value_or(std::vector<std::string>{});
}

TEST(BuildRulesTest, PlainRulesFirstThenMediaRulesByWidth) {
  Fixture f;
  // The min-width rules are ordered 640, 768, 1024, whatever the order of the tokens. The
  // max-width rule has no minimum width and comes after them.
  EXPECT_EQ(rules_of(f, {"lg__c=red", "sm__c=blue", "c=green", "md__c=pink", "(max-width:_600px)__c=gray"}),
            (std::vector<std::string>{
                ".c\\=green{color:green;}",
                "@media (min-width: 640px){.sm\\_\\_c\\=blue{color:blue;}}",
                "@media (min-width: 768px){.md\\_\\_c\\=pink{color:pink;}}",
                "@media (min-width: 1024px){.lg\\_\\_c\\=red{color:red;}}",
                "@media (max-width: 600px){.\\(max-width\\:\\_600px\\)\\_\\_c\\=gray{color:gray;}}",
            }));
  EXPECT_TRUE(rules_of(f, {}).empty());
  // The token is accepted as a spell, but its property is unknown, so it adds no rule, not even an
  // empty text.
  EXPECT_TRUE(rules_of(f, {"unknown-prop=1"}).empty());
}

TEST(BuildRulesTest, TemplatesAndScrollsFoldUnderTheOuterSelector) {
  Fixture f;
  // `ghost` holds only a spell that produces no rule.
  f.scrolls = ScrollMap{{"card", {"p=1rem", "focus:c=red"}}, {"ghost", {"nope=1"}}};
  struct Case {
    const char* name;
    std::vector<std::string_view> tokens;
    std::vector<std::string> expected;
  };
  // Every inner rule is folded under the escaped selector of the whole token, and the result is
  // one entry in the list. Its opening decides where it goes: a text that begins with a plain rule
  // is plain even if a media rule follows inside, while one that begins with `@media` is sorted by
  // width. That is why the template in the second case follows the 640px rule instead of preceding
  // it.
  const std::vector<Case> cases = {
      {"template with an inner area stays plain",
       {"q!c=red--md__c=blue;"},
       {".q\\!c\\=red--md\\_\\_c\\=blue\\;{color:red;}@media (min-width: 768px){.q\\!c\\=red--md\\_\\_c\\=blue\\;{color:blue;}}"}},
      {"template opening with a media rule sorts as media",
       {"sm__c=red", "q!md__c=blue--c=red;"},
       {"@media (min-width: 640px){.sm\\_\\_c\\=red{color:red;}}",
        "@media (min-width: 768px){.q\\!md\\_\\_c\\=blue--c\\=red\\;{color:blue;}}.q\\!md\\_\\_c\\=blue--c\\=red\\;{color:red;}"}},
      {"scroll with effects keeps inner effects after the outer selector",
       {"hover:card"},
       {".hover\\:card:hover{padding:1rem;}.hover\\:card:hover:focus{color:red;}"}},
      {"scroll with an area becomes one media rule",
       {"md__card"},
       {"@media (min-width: 768px){.md\\_\\_card{padding:1rem;}.md\\_\\_card:focus{color:red;}}"}},
      {"scroll whose spells give nothing adds an empty text", {"ghost"}, {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Spell> spells;
    for (auto token : c.tokens) {
      // The scroll map is needed here, since a name such as `card` is a spell only if the map has
      // it.
      auto spell = Spell::create(token, f.scrolls);
      ASSERT_TRUE(spell && *spell) << token;
      spells.push_back(std::move(**spell));
    }
    auto rules = build_rules_from_spells(f.generator, spells);
    ASSERT_TRUE(rules.has_value()) << rules.error().message();
    EXPECT_EQ(*rules, c.expected);
  }
}

TEST(BuildRulesTest, KeyframesGoToThePlainListBeforeMediaRules) {
  Fixture f;
  // The animation under `md` gives two entries: its keyframes, which join the plain rules in spell
  // order and so precede `c=red`, and a media rule that comes last.
  auto rules = rules_of(f, {"md__q-anim=fade-in", "c=red"});
  ASSERT_EQ(rules.size(), 3u);
  EXPECT_TRUE(rules[0].starts_with("@keyframes fade-in {")) << rules[0];
  EXPECT_EQ(rules[1], ".c\\=red{color:red;}");
  EXPECT_TRUE(rules[2].starts_with("@media (min-width: 768px){.md\\_\\_q-anim\\=fade-in")) << rules[2];
}

TEST(BuildRulesTest, EmptyBlocksAndInnerKeyframes) {
  Fixture f;
  // `fader` combines an animation with an ordinary spell, so folding it has to separate the
  // keyframes from the two rules.
  f.scrolls = ScrollMap{{"ghost", {"nope=1"}}, {"fader", {"q-anim=fade-in", "c=red"}}};
  // A block of nothing under an area is still a media rule, sorted with its width.
  auto rules = build_rules_from_spells(f.generator, {**Spell::create("lg__c=red", f.scrolls),
                                                     **Spell::create("md__ghost", f.scrolls)});
  ASSERT_TRUE(rules.has_value());
  EXPECT_EQ(*rules, (std::vector<std::string>{"@media (min-width: 768px){}",
                                              "@media (min-width: 1024px){.lg\\_\\_c\\=red{color:red;}}"}));

  // Inner keyframes follow the plain rules, before every media rule, and keep their text.
  auto plain_keyframes = build_rules_from_spells(f.generator, {**Spell::create("q-anim=fade-in", f.scrolls)});
  ASSERT_TRUE(plain_keyframes.has_value());
  ASSERT_EQ(plain_keyframes->size(), 2u);
  // The plain rule is at index 0 and its keyframes at index 1. They serve as the reference for the
  // folded call below, which must give the same keyframes.
  const std::string& keyframes = (*plain_keyframes)[1];
  ASSERT_TRUE(keyframes.starts_with("@keyframes fade-in")) << keyframes;
  auto folded = build_rules_from_spells(f.generator, {**Spell::create("md__fader", f.scrolls)});
  ASSERT_TRUE(folded.has_value());
  ASSERT_EQ(folded->size(), 2u);
  EXPECT_EQ((*folded)[0], keyframes);
  // The animation's rule opens the media block and the colour rule closes it, so both sit inside
  // one `@media` under the scroll's selector.
  EXPECT_TRUE((*folded)[1].starts_with("@media (min-width: 768px){.md\\_\\_fader {")) << (*folded)[1];
  EXPECT_TRUE((*folded)[1].ends_with(".md\\_\\_fader{color:red;}}")) << (*folded)[1];
}

TEST(BuildRulesTest, ARawAreaSortsByItsOwnWidth) {
  Fixture f;
  // 900 falls between 768 for `md` and 1024 for `lg`. The raw query keeps its own spelling, with
  // no space after the colon.
  auto rules = rules_of(f, {"lg__c=red", "(min-width:900px)__c=blue", "md__c=pink"});
  ASSERT_EQ(rules.size(), 3u);
  EXPECT_TRUE(rules[0].starts_with("@media (min-width: 768px)")) << rules[0];
  EXPECT_TRUE(rules[1].starts_with("@media (min-width:900px)")) << rules[1];
  EXPECT_TRUE(rules[2].starts_with("@media (min-width: 1024px)")) << rules[2];
}

TEST(BuildRulesTest, TheOuterSelectorIsBuiltOnceForEveryInnerRule) {
  Fixture f;
  // A space in a template (possible in a section's style entry) is noticed by the piece that
  // holds it (which gives no rule here) and again each time the outer selector is built.
  const std::vector<std::pair<std::string_view, std::size_t>> cases = {
      {"q!no pe=1;", 1},
      {"q!c=red--no pe=1;", 2},
      {"q!c=red--no pe=1--m=0;", 3},
  };
  // The piece `no pe=1` gives one notice, and each piece that yields a rule adds another through
  // the outer selector: 1 + 0, 1 + 1 for `c=red`, and 1 + 2 for `c=red` and `m=0`.
  for (const auto& [token, count] : cases) {
    SCOPED_TRACE(std::string(token));
    auto spell = Spell::create(token, f.scrolls);
    ASSERT_TRUE(spell && *spell);
    // Made after the spell is created, so that only notices from building the rules are counted.
    NoticeWatch notices;
    auto rules = build_rules_from_spells(f.generator, {**spell});
    ASSERT_TRUE(rules.has_value()) << rules.error().message();
    EXPECT_EQ(notices.added(), std::vector<std::string>(count, std::string(SPACE_NOTICE)));
  }
}

TEST(BuildRulesTest, ErrorsEndTheCall) {
  Fixture f;
  // The unknown animation passes as a spell and fails only when its rule is built. The error
  // replaces the whole result, so the rule for `c=red` is not returned either.
  auto rules = build_rules_from_spells(f.generator, f.spells({"c=red", "q-anim=no-such-animation"}));
  ASSERT_FALSE(rules.has_value());
  EXPECT_EQ(rules.error().message(), "Invalid spell format: no-such-animation");
}

TEST(MediaOrderTest, WidthsAndComparison) {
  struct Case {
    std::string text;
    std::optional<std::uint32_t> width;
  };
  // The search covers the whole text, so a `min-width` inside the rule body counts too, which
  // gives 100 in the third case. A value without digits is passed over for the next match, as with
  // `auto` and then 5. The unit is ignored, and the wide space U+3000 is skipped like ordinary
  // space. 4294967295 is the largest value that fits in 32 bits; the longer number gives no width.
  const std::vector<Case> cases = {
      {"@media (min-width: 640px){a{}}", 640},
      {"@media screen and (min-width:900px){a{}}", 900},
      {"@media (max-width: 600px){a{min-width:100px}}", 100},
      {"@media (min-width: 99999999999px){}", std::nullopt},
      {"@media (min-width: 4294967295px){}", 4294967295u},
      {"@media (min-width: auto) and (min-width: 5px){}", 5},
      {"@media (min-width:\xE3\x80\x80" "12em){}", 12},
      {"@media (min-width: \xD9\xA3px){}", std::nullopt},  // a non-ASCII digit
      {"@media (max-width: 600px){}", std::nullopt},
      {"@media (min-width: 5px){\xFF}", std::nullopt},  // not UTF-8
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto width = media_min_width(c.text);
    // The outer value tells whether the search worked, the inner one whether a width was found.
    // Finding none is not an error.
    ASSERT_TRUE(width.has_value()) << width.error().message();
    EXPECT_EQ(*width, c.width);
  }
  // The widths are compared as numbers; compared as text, 1024 would come before 640.
  EXPECT_TRUE(*compare_by_min_width("@media (min-width: 640px){}", "@media (min-width: 1024px){}"));
  EXPECT_FALSE(*compare_by_min_width("@media (min-width: 1024px){}", "@media (min-width: 640px){}"));
  // A rule with a width goes before one without, whichever side it is on.
  EXPECT_TRUE(*compare_by_min_width("@media (min-width: 1px){}", "@media a{}"));
  EXPECT_FALSE(*compare_by_min_width("@media a{}", "@media (min-width: 1px){}"));
  // With no width on either side the texts themselves are compared, and a text goes before a
  // longer one that begins with it.
  EXPECT_TRUE(*compare_by_min_width("@media a", "@media a{}"));
  EXPECT_TRUE(*compare_by_min_width("@media a{}", "@media b{}"));
  // Bytes compare unsigned: a non-ASCII text sorts after an ASCII one.
  EXPECT_TRUE(*compare_by_min_width("@media z{}", "@media \xC3\xA9{}"));
  EXPECT_FALSE(*compare_by_min_width("@media \xC3\xA9{}", "@media z{}"));
}

TEST(MediaOrderTest, ManyMediaRulesSortStably) {
  Fixture f;
  std::vector<std::string> tokens_storage;
  const char* areas[] = {"2xl", "sm", "lg", "md", "xl"};
  // The areas repeat every five tokens, so each width belongs to five rules: `sm` gets 1, 6, 11,
  // 16 and 21. The `z` value carries the original position into the rule text, which makes the
  // order of equal widths visible.
  for (int i = 0; i < 25; ++i) tokens_storage.push_back(std::string(areas[i % 5]) + "__z=" + std::to_string(i));
  std::vector<Spell> spells;
  for (const auto& t : tokens_storage) spells.push_back(**Spell::create(t, f.scrolls));
  auto rules = build_rules_from_spells(f.generator, spells);
  ASSERT_TRUE(rules.has_value());
  std::vector<std::uint32_t> widths;
  for (const auto& r : *rules) widths.push_back(**media_min_width(r));
  EXPECT_TRUE(std::is_sorted(widths.begin(), widths.end()));
  // Equal widths keep spell order: the sm rules are z=1, z=6, z=11, ...
  EXPECT_NE((*rules)[0].find("z\\=1{"), std::string::npos);
  EXPECT_NE((*rules)[1].find("z\\=6{"), std::string::npos);
}

TEST(SectionsTest, CustomPropertyBlocks) {
  ConfigFsCssCustomProperties dark{":root", "theme", "dark", {{"bg", "#000"}, {"fg", "#fff"}}};
  // Properties are separated by a semicolon and a space, and the last one has no space before the
  // brace.
  EXPECT_EQ(custom_properties_block(dark), ":root[data-theme='dark'] {--bg: #000; --fg: #fff;}");
  ConfigFsCssCustomProperties empty{"body", "mode", "x", {}};
  EXPECT_EQ(custom_properties_block(empty), "body[data-mode='x'] {}");
  // An absent list stays absent, while a list that is present but empty gives an empty text.
  // Callers can tell the two apart.
  EXPECT_EQ(custom_properties_css(std::nullopt), std::nullopt);
  EXPECT_EQ(custom_properties_css(std::vector<ConfigFsCssCustomProperties>{}), "");
  EXPECT_EQ(custom_properties_css(std::vector{dark, empty}),
            ":root[data-theme='dark'] {--bg: #000; --fg: #fff;}body[data-mode='x'] {}");
}

TEST(SectionsTest, OutputCssIsOptimisedAndEmptyOutputsStay) {
  Fixture f;
  auto out = build_output_css(f.generator, OutputSpells{"/out/a.css", f.spells({"c=red", "md__c=blue"})});
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(out->path, "/out/a.css");
  // The rules are joined without a separator and passed to the optimiser as a single text.
  EXPECT_EQ(f.optimizer.received,
            (std::vector<std::string>{".c\\=red{color:red;}@media (min-width: 768px){.md\\_\\_c\\=blue{color:blue;}}"}));
  // An output without spells is still returned with its path, so that an empty file can be written
  // for it.
  auto empty = build_output_css(f.generator, OutputSpells{"/out/b.css", {}});
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->css, "");

  f.optimizer.fail_on = "color:red";
  auto rejected = build_output_css(f.generator, OutputSpells{"/out/a.css", f.spells({"c=red"})});
  ASSERT_FALSE(rejected.has_value());
  EXPECT_EQ(rejected.error().message(), "Invalid input: Failed to parse CSS: rejected");
}

// The file steps take relative paths against the working directory they are given, a
// temporary directory here; the process's own directory plays no part.
class SectionFilesTest : public ::testing::Test {
 protected:
  TempDir dir_;
  const fs::path& wd() const { return dir_.path(); }
};

TEST_F(SectionFilesTest, SpellRulesComeBeforeFileTextsAndRepeatsCountOnce) {
  write_text(wd() / "base.css", "a{b:c}");
  write_text(wd() / "c=blue", "x{y:z}");  // a file whose name is also a spell is read as a file
  fs::create_directory(wd() / "m=0");
  // The target is relative to the directory that holds the link, so it does not depend on the
  // process's current directory.
  fs::create_symlink("base.css", wd() / "linked.css");
  Fixture f;
  struct Case {
    const char* name;
    std::vector<std::string> entries;
    std::string expected;
  };
  // An entry that names an existing regular file, directly or through a link, is read as a file.
  // Otherwise it is tried as a spell, and if it is not one either it is dropped. The NUL case
  // gives its length, 9, explicitly; without it the string would end at the NUL and name the real
  // `base.css`.
  const std::vector<Case> cases = {
      {"spell then file", {"c=red", "base.css"}, ".c\\=red{color:red;}a{b:c}"},
      {"file then spell", {"base.css", "c=red"}, ".c\\=red{color:red;}a{b:c}"},
      {"repeated entry", {"c=red", "c=red"}, ".c\\=red{color:red;}"},
      {"missing file that is a spell", {"p=1px", "missing.css", "foreign-class"}, ".p\\=1px{padding:1px;}"},
      {"existing file named like a spell", {"c=blue"}, "x{y:z}"},
      {"empty list", {}, ""},
      {"a directory named like a spell is a spell", {"m=0"}, ".m\\=0{margin:0;}"},
      {"a link to a file is followed", {"linked.css"}, "a{b:c}"},
      {"a NUL byte names no file", {std::string("base.css\0", 9)}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one optimiser, whose record would otherwise grow from case to case.
    f.optimizer.received.clear();
    auto css = style_section_css(f.generator, f.scrolls, c.entries, wd());
    ASSERT_TRUE(css.has_value()) << css.error().message();
    EXPECT_EQ(*css, c.expected);
    // One call for the whole section, made even when the text is empty.
    EXPECT_EQ(f.optimizer.received, std::vector<std::string>{c.expected});
  }
}

TEST_F(SectionFilesTest, UnreadableFileEntryFailsWithItsName) {
  // These bytes cannot occur in valid UTF-8. One such file fails the whole section before anything
  // is optimised, although `c=red` alone would have given a rule.
  write_text(wd() / "bad.css", "\xFF\xFE");
  Fixture f;
  auto css = style_section_css(f.generator, f.scrolls, {"c=red", "bad.css"}, wd());
  ASSERT_FALSE(css.has_value());
  EXPECT_EQ(css.error().message(),
            "Invalid input: Error reading file bad.css; stream did not contain valid UTF-8");
  EXPECT_TRUE(f.optimizer.received.empty());
}

TEST_F(SectionFilesTest, WriteOutputFilesCreatesDirectoriesAndReplacesWhole) {
  // The directories `dist/css` do not exist yet and are created by the write.
  ASSERT_TRUE(write_output_files(wd(), {{"dist/css/app.css", "a{}"}, {"app.css", "b{}"}}).has_value());
  EXPECT_EQ(read_text(wd() / "dist/css/app.css"), "a{}");
  EXPECT_EQ(read_text(wd() / "app.css"), "b{}");
  // An empty text still replaces the file's content instead of being skipped.
  ASSERT_TRUE(write_output_files(wd(), {{"dist/css/app.css", ""}}).has_value());
  EXPECT_EQ(read_text(wd() / "dist/css/app.css"), "");

  // The first failure stops the list: earlier pairs stay written, later ones are not written.
  fs::create_directory(wd() / "taken");
  // `taken` is a directory, so the second write cannot succeed.
  auto result = write_output_files(wd(), {{"first.css", "1"}, {"taken", "2"}, {"third.css", "3"}});
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind(), ErrorKind::Io);
  EXPECT_EQ(read_text(wd() / "first.css"), "1");
  EXPECT_FALSE(fs::exists(wd() / "third.css"));
}

TEST_F(SectionFilesTest, AnOutputThatIsNoRegularFileIsNamedAsGiven) {
  // Opening a pipe for writing would normally wait for a reader, and none exists here. The call
  // has to recognise the pipe before such an open, or the test would hang.
  ASSERT_EQ(::mkfifo((wd() / "pipe.css").c_str(), 0600), 0);
  // Written on the calling thread, and staged ahead on a pool when there are many.
  for (const std::size_t before : {std::size_t{0}, std::size_t{9}}) {
    SCOPED_TRACE(before);
    std::vector<OutputCss> outputs;
    // With nine ordinary outputs ahead the list has ten entries. The error must be the same on
    // both routes and name the path as given, not joined to the working directory.
    for (std::size_t i = 0; i < before; ++i) outputs.push_back({"many/" + std::to_string(i) + ".css", "a{}"});
    outputs.push_back({"pipe.css", "b{}"});
    auto result = write_output_files(wd(), outputs);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), "IO error: pipe.css is not a regular file");
    // The pipe must be left in place, not replaced by a regular file.
    EXPECT_TRUE(fs::is_fifo(wd() / "pipe.css"));
  }
}

TEST_F(SectionFilesTest, CriticalCssReplacesEarlierBlocksBeforeTheLastHead) {
  struct Case {
    const char* name;
    std::string html;
    std::string expected;
    bool stable = true;  // injecting once more gives the same text
  };
  // Earlier blocks are removed wherever they are, across line breaks too, and the new one goes
  // right before the last `</head>` or at the end if there is none. Only the exact opening tag
  // marks a block, so the element with an extra `id` stays.
  const std::vector<Case> cases = {
      {"head on its own line", "<html><head>\n<title>t</title>\n</head><body></body></html>",
       "<html><head>\n<title>t</title>\n<style data-quorvane-critical-css>a{}</style></head><body></body></html>"},
      {"earlier blocks in body and head are removed",
       "<head><style data-quorvane-critical-css>old\n1</style></head><body><style "
       "data-quorvane-critical-css>old2</style></body>",
       "<head><style data-quorvane-critical-css>a{}</style></head><body></body>"},
      {"last of two closing head tags", "<head><script>'</head>'</script></head>",
       "<head><script>'</head>'</script><style data-quorvane-critical-css>a{}</style></head>"},
      {"no head: appended at the end", "<p>x</p>\n", "<p>x</p>\n<style data-quorvane-critical-css>a{}</style>"},
      {"other style elements are left alone", "<style data-quorvane-critical-css id=x>k</style></head>",
       "<style data-quorvane-critical-css id=x>k</style><style data-quorvane-critical-css>a{}</style></head>"},
      {"unclosed opening tag stays", "<style data-quorvane-critical-css>never closed",
       "<style data-quorvane-critical-css>never closed<style data-quorvane-critical-css>a{}</style>",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_text(wd() / "page.html", c.html);
    ASSERT_TRUE(inject_critical_css(wd(), {{"page.html", "a{}"}}).has_value());
    EXPECT_EQ(read_text(wd() / "page.html"), c.expected);
    // In the unclosed case a second run would pair the stray opening tag with the `</style>` of
    // the block just added and remove everything between them, so its text changes.
    if (!c.stable) continue;
    ASSERT_TRUE(inject_critical_css(wd(), {{"page.html", "a{}"}}).has_value());
    EXPECT_EQ(read_text(wd() / "page.html"), c.expected);
  }

  write_text(wd() / "two.html", "<head></head>");
  // The same page listed twice is handled in order: the second entry removes the first one's block
  // and leaves a single one.
  ASSERT_TRUE(inject_critical_css(wd(), {{"two.html", "first{}"}, {"two.html", "second{}"}}));
  EXPECT_EQ(read_text(wd() / "two.html"), "<head><style data-quorvane-critical-css>second{}</style></head>");
}

TEST_F(SectionFilesTest, HtmlIsRewrittenThroughLinksAndKeepsItsPermissions) {
  write_text(wd() / "site/index.html", "<head></head>");
  ::chmod((wd() / "site/index.html").c_str(), 0640);
  fs::create_symlink("site/index.html", wd() / "linked.html");
  // The page is reached through the link, but the change must land in the file it points to.
  ASSERT_TRUE(inject_critical_css(wd(), {{"linked.html", "x{}"}}).has_value());
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(wd() / "linked.html")));
  EXPECT_EQ(read_text(wd() / "site/index.html"), "<head><style data-quorvane-critical-css>x{}</style></head>");
  struct stat st {};
  ASSERT_EQ(::stat((wd() / "site/index.html").c_str(), &st), 0);
  // The mask 07777 also covers the set-id and sticky bits, so the comparison is on the full mode.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // Counts the entries in `site`: only `index.html` may be there, with no temporary file left
  // beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(wd() / "site"), fs::directory_iterator()), 1);
}

TEST_F(SectionFilesTest, MissingHtmlFileFailsAndEarlierFilesKeepTheirNewText) {
  write_text(wd() / "a.html", "<head></head>");
  write_text(wd() / "c.html", "<head></head>");
  // The pages are handled in order and nothing is rolled back: `a.html` keeps its new block,
  // `b.html` fails because it does not exist, and `c.html` is not reached.
  auto result = inject_critical_css(wd(), {{"a.html", "x{}"}, {"b.html", "x{}"}, {"c.html", "x{}"}});
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "IO error: No such file or directory (os error 2)");
  EXPECT_EQ(read_text(wd() / "a.html"), "<head><style data-quorvane-critical-css>x{}</style></head>");
  EXPECT_EQ(read_text(wd() / "c.html"), "<head></head>");
}

}  // namespace
}  // namespace quorvane
