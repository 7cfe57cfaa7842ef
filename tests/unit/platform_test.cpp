#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

#include "core/engine_error.hpp"
#include "platform/files.hpp"
#include "platform/regex.hpp"
#include "platform/text.hpp"
#include "platform/unicode.hpp"
#include "test_support.hpp"

namespace quorvane {
namespace {
namespace fs = std::filesystem;
using testing_support::read_text;
using testing_support::TempDir;
using testing_support::write_text;

TEST(UnicodeTest, ValidationAndLossyConversion) {
  struct Case {
    std::string bytes;
    bool valid;
    std::string lossy;
  };
  const std::vector<Case> cases = {
      {"plain", true, "plain"},
      {"caf\xC3\xA9", true, "caf\xC3\xA9"},
      {"\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80"},
      {"a\xFF" "b", false, "a\xEF\xBF\xBD" "b"},
      {"\xC0\xAF", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},       // overlong
      {"\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xE2\x82", false, "\xEF\xBF\xBD"},                    // truncated: one maximal subpart
      // Long ASCII runs are checked a word at a time: faults on either side of a word's edge.
      {"abcdefgh\xFF", false, "abcdefgh\xEF\xBF\xBD"},
      {"abcdefg\xFF" "ijklmnop", false, "abcdefg\xEF\xBF\xBD" "ijklmnop"},
      {"0123456789abcde\xC3\xA9" "0123456789abcdef", true, "0123456789abcde\xC3\xA9" "0123456789abcdef"},
      {"0123456789abcdef0123456\xE2\x82", false, "0123456789abcdef0123456\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid);
    EXPECT_EQ(utf8_lossy(c.bytes), c.lossy);
  }
  EXPECT_TRUE(is_unicode_white_space(0x3000));
  EXPECT_FALSE(is_unicode_white_space(0x200B));
  EXPECT_EQ(trim_white_space("\xE3\x80\x80 a b\t\n"), "a b");
  // Invalid input never reads past the end of the text.
  EXPECT_EQ(trim_white_space(" a\xE3"), "a\xE3");
  std::size_t pos = 0;
  EXPECT_EQ(decode_utf8("\xE3", pos), U'\uFFFD');
  EXPECT_EQ(pos, 1u);
}

// The byte matcher agrees with the code-point property on every character, and a cut-off or
// stray sequence is never a space.
TEST(UnicodeTest, WhiteSpaceLengthAgreesWithTheProperty) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string text = "x";
    append_utf8(text, c);
    text += 'y';
    const std::size_t expected = is_unicode_white_space(c) ? text.size() - 2 : 0;
    ASSERT_EQ(white_space_length_at(text, 1), expected) << static_cast<std::uint32_t>(c);
  }
  struct Case {
    std::string text;
    std::size_t at;
    std::size_t length;
  };
  const std::vector<Case> cases = {
      {"\xE3\x80", 0, 0},          // U+3000 cut off at the end
      {"\xC2", 0, 0},              // U+00A0 cut off at the end
      {"a\xE2\x80\x8B", 1, 0},     // U+200B, not White_Space
      {"\x80\x80\x80", 1, 0},      // continuation bytes alone
      {"\xE2\x80\xA8z", 0, 3},     // U+2028 before other text
      {"\xC2\xA0\xC2\x85", 2, 2},  // U+0085 after U+00A0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(white_space_length_at(c.text, c.at), c.length);
  }
}

TEST(RegexTest, UnicodeClassesIterationAndReplace) {
  auto digits = Regex::compile("\\d+");
  ASSERT_TRUE(digits.has_value());
  // U+0663 ARABIC-INDIC DIGIT THREE is a decimal digit under Unicode rules.
  const std::string text = "a1 b\xD9\xA3 c22";
  std::vector<std::string> found;
  EXPECT_TRUE(digits->for_each_match(text, [&](const RegexMatch& m) {
    found.emplace_back(m.text());
    return true;
  }));
  EXPECT_EQ(found, (std::vector<std::string>{"1", "\xD9\xA3", "22"}));
  EXPECT_EQ(digits->replace_all(text, "#"), "a# b# c#");
  const auto none = digits->find("abc");
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());

  auto groups = Regex::compile("(a)|(b)");
  ASSERT_TRUE(groups.has_value());
  auto m = groups->find("b");
  ASSERT_TRUE(m.has_value() && m->has_value());
  EXPECT_FALSE((*m)->group(1).has_value());
  EXPECT_EQ((*m)->group(2), "b");

  auto bad = Regex::compile("(");
  ASSERT_FALSE(bad.has_value());
  EXPECT_FALSE(bad.error().description.empty());
}

TEST(RegexTest, EngineErrorsAreErrorsNotMisses) {
  // A match limit low enough for a short text, as a long one would reach the default.
  auto limited = Regex::compile("(*LIMIT_MATCH=1000)(a+)+(?:;|$)");
  ASSERT_TRUE(limited.has_value());
  const std::string text = std::string(40, 'a') + "b";
  const std::string limit = "match limit exceeded";
  struct Case {
    std::string name;
    std::optional<RegexError> error;
  };
  const auto error_of = [](const auto& result) -> std::optional<RegexError> {
    if (result) return std::nullopt;
    return result.error();
  };
  const std::vector<Case> cases = {
      {"find", error_of(limited->find(text))},
      {"find_all", error_of(limited->find_all(text))},
      {"for_each_match", error_of(limited->for_each_match(text, [](const RegexMatch&) { return true; }))},
      {"replace_all", error_of(limited->replace_all(text, ""))},
      {"replace_all_with", error_of(limited->replace_all_with(text, [](const RegexMatch&) { return ""; }))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.error.has_value());
    EXPECT_EQ(c.error->text(), limit);
  }
  // An error after earlier matches is still an error, not the matches so far.
  const std::string later = "a;" + text;
  const auto first = limited->find(later);
  ASSERT_TRUE(first.has_value() && first->has_value());
  EXPECT_EQ((*first)->text(), "a;");
  EXPECT_FALSE(limited->find_all(later).has_value());
  EXPECT_FALSE(limited->replace_all(later, "").has_value());
  // Within the limit, no match is no match.
  const auto miss = limited->find("aab");  // a few steps only
  ASSERT_TRUE(miss.has_value());
  EXPECT_FALSE(miss->has_value());

  // A subject that is not UTF-8, searched with the check, is an error too.
  auto any = Regex::compile("a");
  ASSERT_TRUE(any.has_value());
  const auto broken = any->find("\xFF" "a");
  ASSERT_FALSE(broken.has_value());
  EXPECT_NE(broken.error().text().find("UTF-8"), std::string::npos) << broken.error().text();
}

TEST(FilesTest, ReadsUtf8AndRejectsOtherBytes) {
  TempDir dir;
  write_text(dir.path() / "ok.txt", "caf\xC3\xA9");
  write_text(dir.path() / "bad.bin", "\xFF\xFE");
  EXPECT_EQ(read_file_utf8(dir.path() / "ok.txt").value(), "caf\xC3\xA9");
  Result<std::string> bad = read_file_utf8(dir.path() / "bad.bin");
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().message(), "IO error: stream did not contain valid UTF-8");
  Result<std::string> missing = read_file_utf8(dir.path() / "missing");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message(), "IO error: No such file or directory (os error 2)");
}

TEST(FilesTest, SafeWriteReplacesWholeKeepsModeAndFollowsLinks) {
  TempDir dir;
  const fs::path target = dir.path() / "page.html";
  ASSERT_TRUE(write_file_atomic(target, "first").has_value());
  EXPECT_EQ(read_text(target), "first");

  ::chmod(target.c_str(), 0640);
  ASSERT_TRUE(write_file_atomic(target, "second").has_value());
  EXPECT_EQ(read_text(target), "second");
  struct stat st {};
  ::stat(target.c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  const fs::path link = dir.path() / "link.html";
  fs::create_symlink("page.html", link);
  ASSERT_TRUE(write_file_atomic(link, "through link").has_value());
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
  EXPECT_EQ(read_text(target), "through link");

  // No temporary files are left behind.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 2u);
}

TEST(FilesTest, FailedWriteLeavesTheOldContent) {
  TempDir dir;
  const fs::path target = dir.path() / "missing-dir" / "out.css";
  auto result = write_file_atomic(target, "x");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().os_error, ENOENT);

  const fs::path as_dir = dir.path() / "adir";
  fs::create_directory(as_dir);
  EXPECT_FALSE(write_file_atomic(as_dir, "x").has_value());
  EXPECT_TRUE(fs::is_directory(as_dir));
}

TEST(TextTest, ReplaceAndSplit) {
  EXPECT_EQ(replace_all_text("a=$b=$", "=$", "=1"), "a=1b=1");
  EXPECT_EQ(replace_all_text("aaa", "aa", "b"), "ba");
  EXPECT_EQ(split_text("a__b", "_"), (std::vector<std::string_view>{"a", "", "b"}));
  EXPECT_EQ(split_text("", "_"), (std::vector<std::string_view>{""}));
}

}  // namespace
}  // namespace quorvane
