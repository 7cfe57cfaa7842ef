/*
 * Tests how class text is turned into a CSS selector, and how a space or an empty text is handled.
 * create_class_selector escapes the class text into a base selector, then appends the effects as
 * pseudo-classes and the focus with its underscores read as spaces; escape_selector_char handles
 * single characters. A space in the class text is kept but queues a notice in a message buffer
 * that the tests share and do not clear. Each check on notices therefore compares the buffer
 * before and after the call.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "buffer/message_buffer.hpp"
#include "core/css_generator/class_selector.hpp"

namespace quorvane {
namespace {

// Gives a running total, so it means something only as a difference between two readings.
std::size_t notice_count() { return get_messages().size(); }

TEST(ClassSelectorTest, BuildsSelectorFromClassTextEffectsAndFocus) {
  struct Case {
    std::string name;
    std::string class_text, effects, focus;
    bool with_template;
    std::string base_selector, selector;
  };
  // The template case shows the wrapping: "q!" goes before the class text and ";" after it, both
  // escaped. In the leading digit case "2" becomes "\32 ", its hexadecimal code point, and the
  // space ends the escape rather than separating two selectors. The effects "hover," split into
  // "hover" and "", each given a colon, hence ":hover:".
  const std::vector<Case> cases = {
      {"plain", "p=10px", "", "", false, R"(.p\=10px)", R"(.p\=10px)"},
      {"percent", "w=50%", "", "", false, R"(.w\=50\%)", R"(.w\=50\%)"},
      {"effects become pseudo-classes", "hover,focus:c=red", "hover,focus", "", false, R"(.hover\,focus\:c\=red)",
       R"(.hover\,focus\:c\=red:hover:focus)"},
      {"trailing comma keeps an empty piece", "hover,:c=red", "hover,", "", false, R"(.hover\,\:c\=red)",
       R"(.hover\,\:c\=red:hover:)"},
      {"focus underscores become spaces", "{_>_p}c=red", "", "_>_p", false, R"(.\{\_\>\_p\}c\=red)",
       R"(.\{\_\>\_p\}c\=red > p)"},
      {"effects then focus", "{[data-x]}hover:c=red", "hover", "[data-x]", false,
       R"(.\{\[data-x\]\}hover\:c\=red)", R"(.\{\[data-x\]\}hover\:c\=red:hover[data-x])"},
      {"template", "c=red--bg=blue", "", "", true, R"(.q\!c\=red--bg\=blue\;)", R"(.q\!c\=red--bg\=blue\;)"},
      // ".2xl" would read as a number, not a class: the digit is written as a code point.
      {"leading digit as code point", "2xl__c=red", "", "", false, R"(.\32 xl\_\_c\=red)", R"(.\32 xl\_\_c\=red)"},
      {"digit after a leading hyphen", "-1x", "hover", "", false, R"(.-\31 x)", R"(.-\31 x:hover)"},
      {"only the start is escaped", "p-2=2px", "", "", false, R"(.p-2\=2px)", R"(.p-2\=2px)"},
      {"hyphens then a digit", "--1=x", "", "", false, R"(.--1\=x)", R"(.--1\=x)"},
      {"template class text does not start the name", "2xl__c=red", "", "", true, R"(.q\!2xl\_\_c\=red\;)",
       R"(.q\!2xl\_\_c\=red\;)"},
      {"variable reference", "md__hover:c=$primary", "hover", "", false, R"(.md\_\_hover\:c\=\$primary)",
       R"(.md\_\_hover\:c\=\$primary:hover)"},
      {"non-ASCII and control characters unchanged", "c=\xC3\xA9\x7F\x01", "", "", false, ".c\\=\xC3\xA9\x7F\x01",
       ".c\\=\xC3\xA9\x7F\x01"},
      {"invalid UTF-8 copied through", "c=\xFF(", "", "", false, ".c\\=\xFF\\(", ".c\\=\xFF\\("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = notice_count();
    const auto result = create_class_selector(c.class_text, c.effects, c.focus, c.with_template);
    ASSERT_TRUE(result.has_value()) << result.error().message();
    EXPECT_EQ(result->base_selector, c.base_selector);
    EXPECT_EQ(result->selector, c.selector);
    // No class text here holds a space, so no notice may appear, even where underscores in the
    // focus become spaces in the selector.
    EXPECT_EQ(notice_count(), before);
  }
}

TEST(ClassSelectorTest, EscapesExactlyTheAsciiPunctuationButHyphen) {
  const std::string punctuation = "!\"#$%&'()*+,./:;<=>?@[\\]^_`{|}~";
  ASSERT_EQ(punctuation.size(), 31u);
  // Digits must come back unchanged here: writing a leading digit as a code point depends on its
  // position, which a single character does not show.
  for (char32_t c = 0; c < 0x80; ++c) {
    SCOPED_TRACE(static_cast<int>(c));
    // A space queues a notice, so it has a test of its own.
    if (c == ' ') continue;
    const bool escaped = punctuation.find(static_cast<char>(c)) != std::string::npos;
    const std::string plain(1, static_cast<char>(c));
    EXPECT_EQ(escape_selector_char(c), escaped ? "\\" + plain : plain);
  }
  EXPECT_EQ(escape_selector_char(U'-'), "-");
  // Characters beyond ASCII come back as their UTF-8 bytes without a backslash; U+00E9 gives C3
  // A9.
  EXPECT_EQ(escape_selector_char(U'\u00E9'), "\xC3\xA9");
  EXPECT_EQ(escape_selector_char(U'\U0001F600'), "\xF0\x9F\x98\x80");
}

TEST(ClassSelectorTest, SpaceStaysAndQueuesOneNoticePerSpace) {
  struct Case {
    std::string class_text;
    std::string selector;
    std::size_t notices;
  };
  const std::vector<Case> cases = {
      {"c=red blue", ".c\\=red blue", 1},
      {"c=red  blue", ".c\\=red  blue", 2},
      {" c=red ", ". c\\=red ", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.class_text);
    // Keeps the whole list and not just its size, so that the entries added by the call can be
    // told apart and read.
    const auto before = get_messages();
    const auto result = create_class_selector(c.class_text, "", "", false);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->selector, c.selector);
    const auto after = get_messages();
    // Must hold before the loop, which would otherwise check too few messages or pass on none.
    ASSERT_EQ(after.size(), before.size() + c.notices);
    for (std::size_t i = before.size(); i < after.size(); ++i) {
      EXPECT_EQ(after[i], "HTML does not support spaces. To separate values use underscore ('_') instead");
    }
  }
  const auto before = notice_count();
  EXPECT_EQ(escape_selector_char(U' '), " ");
  EXPECT_EQ(notice_count(), before + 1);
}

// Effects and focus are filled in to show that they cannot stand in for missing class text. The
// template form fails too, although its wrapper would make the name non-empty.
TEST(ClassSelectorTest, EmptyClassTextFailsWithoutNotice) {
  for (const bool with_template : {false, true}) {
    SCOPED_TRACE(with_template);
    const auto before = notice_count();
    const auto result = create_class_selector("", "hover", "_ x", with_template);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind(), ErrorKind::InvalidSpellFormat);
    EXPECT_EQ(result.error().message(), "Invalid spell format: ");
    EXPECT_EQ(notice_count(), before);
  }
}

}  // namespace
}  // namespace quorvane
