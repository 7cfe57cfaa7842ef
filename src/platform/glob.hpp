// The engine's file-name pattern matcher: `*`, `?`, `**` as a whole path component and
// bracket expressions, compiled per component and expanded against the file system.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quorvane {

// A pattern that cannot be compiled: the character position near the fault and its reason.
struct GlobPatternError {
  std::size_t position = 0;
  std::string message;

  // "Pattern syntax error near position {}: {}"
  std::string text() const;
};

inline constexpr std::string_view GLOB_ERROR_INVALID_RANGE = "invalid range pattern";
inline constexpr std::string_view GLOB_ERROR_WILDCARDS = "wildcards are either regular `*` or recursive `**`";
inline constexpr std::string_view GLOB_ERROR_RECURSIVE_WILDCARDS =
    "recursive wildcards must form a single path component";

// A compiled pattern. Matching is case-sensitive and wildcards match a leading dot.
class GlobPattern {
 public:
  // Positions in errors count characters (code points) from the start of the pattern.
  static std::expected<GlobPattern, GlobPatternError> compile(std::string_view pattern);

  // Whether one file name (UTF-8) matches; `**` behaves as `*` here.
  bool matches(std::string_view name) const;

  // True when the pattern holds a `**`; a single component holds one only by being `**`.
  bool is_recursive() const { return recursive_; }

  // The text when the pattern has no wildcard or bracket expression at all.
  const std::optional<std::string>& literal() const { return literal_; }

 private:
  struct CharRange {
    char32_t first;
    char32_t last;
  };
  enum class TokenKind { Char, AnyChar, AnySequence, AnyRecursiveSequence, AnyWithin, AnyExcept };
  struct Token {
    TokenKind kind;
    char32_t ch = 0;
    std::vector<CharRange> ranges;
  };

  // Read the run of "*" or the bracket expression at `i` into the tokens, moving `i` past it;
  // the error when it is malformed.
  std::optional<GlobPatternError> read_stars(const std::u32string& chars, std::size_t& i);
  std::optional<GlobPatternError> read_bracket(const std::u32string& chars, std::size_t& i);

  std::vector<Token> tokens_;
  bool recursive_ = false;
  std::optional<std::string> literal_;
};

// The text as a pattern that matches exactly that text: each wildcard and bracket character
// is written as a one-member bracket expression.
std::string glob_escape(std::string_view text);

// The directory listings of one expansion of several patterns, each directory listed once and
// its entries sorted once (patterns such as "src/**/*.html" and "src/**/*.jsx" walk one tree).
class GlobListings {
 public:
  struct Listing;
  GlobListings();
  ~GlobListings();
  GlobListings(const GlobListings&) = delete;
  GlobListings& operator=(const GlobListings&) = delete;

  // The listing of the directory at that path ("." for the current one), read on first use.
  const Listing& list(const std::string& os_path);

 private:
  std::unordered_map<std::string, std::unique_ptr<Listing>> listings_;
};

// Every existing path that the pattern matches, as text (the path's own bytes). A relative
// pattern is matched against base_dir and gives relative paths written as the pattern writes
// them (base_dir is used to reach the files, never written into the paths); an absolute
// pattern gives absolute paths. Within each directory level names come in ascending byte order
// and matches are listed depth-first. A pattern ending in "/" matches directories only.
// Directories that cannot be read are passed over, names that are not UTF-8 never match a
// wildcard, and a `**` never descends twice into one directory along one path (link cycles).
// Listings are shared with other expansions through `listings` when given.
std::expected<std::vector<std::string>, GlobPatternError> glob_paths(const std::filesystem::path& base_dir,
                                                                     std::string_view pattern,
                                                                     GlobListings* listings = nullptr);

}  // namespace quorvane
