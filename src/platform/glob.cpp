// Glob patterns: compiling a pattern into tokens, matching one file name, and expanding a
// pattern component by component against the directory tree.
#include "platform/glob.hpp"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <tuple>
#include <unistd.h>

#include <fmt/format.h>

#include "platform/dir_walk.hpp"
#include "platform/unicode.hpp"
#include "platform/phase_timer.hpp"

namespace quorvane {
namespace {

std::u32string to_code_points(std::string_view text) {
  const std::string valid = is_valid_utf8(text) ? std::string(text) : utf8_lossy(text);
  std::u32string out;
  out.reserve(valid.size());
  std::size_t pos = 0;
  while (pos < valid.size()) out.push_back(decode_utf8(valid, pos));
  return out;
}

std::unexpected<GlobPatternError> pattern_error(std::size_t position, std::string_view message) {
  return std::unexpected(GlobPatternError{position, std::string(message)});
}

}  // namespace

std::string GlobPatternError::text() const {
  return fmt::format("Pattern syntax error near position {}: {}", position, message);
}

std::optional<GlobPatternError> GlobPattern::read_stars(const std::u32string& chars, std::size_t& i) {
  const std::size_t n = chars.size();
  const std::size_t start = i;
  while (i < n && chars[i] == U'*') ++i;
  const std::size_t count = i - start;
  if (count > 2) return pattern_error(start + 2, GLOB_ERROR_WILDCARDS).error();
  if (count == 1) {
    tokens_.push_back({TokenKind::AnySequence, 0, {}});
    return std::nullopt;
  }
  // `**` must be a whole component: preceded by the start or "/", followed by "/" or the end.
  if (start > 0 && chars[start - 1] != U'/') return pattern_error(start - 1, GLOB_ERROR_RECURSIVE_WILDCARDS).error();
  if (i < n) {
    if (chars[i] != U'/') return pattern_error(i, GLOB_ERROR_RECURSIVE_WILDCARDS).error();
    ++i;  // the separator belongs to the recursive wildcard
  }
  if (tokens_.empty() || tokens_.back().kind != TokenKind::AnyRecursiveSequence) {
    tokens_.push_back({TokenKind::AnyRecursiveSequence, 0, {}});
  }
  recursive_ = true;
  return std::nullopt;
}

std::optional<GlobPatternError> GlobPattern::read_bracket(const std::u32string& chars, std::size_t& i) {
  const std::size_t n = chars.size();
  // The members of a bracket expression: single characters and "a-z" ranges.
  const auto bracket_ranges = [&](std::size_t from, std::size_t to) {
    std::vector<CharRange> ranges;
    std::size_t j = from;
    while (j < to) {
      if (j + 3 <= to && chars[j + 1] == U'-') {
        ranges.push_back({chars[j], chars[j + 2]});
        j += 3;
      } else {
        ranges.push_back({chars[j], chars[j]});
        ++j;
      }
    }
    return ranges;
  };
  // Index of the first "]" at or after from, or n.
  const auto closing_bracket = [&](std::size_t from) {
    std::size_t k = from;
    while (k < n && chars[k] != U']') ++k;
    return k;
  };
  // A "]" directly after "[" or "[!" is a member, so the search for the end starts past it.
  if (i + 4 <= n && chars[i + 1] == U'!') {
    const std::size_t k = closing_bracket(i + 3);
    if (k < n) {
      tokens_.push_back({TokenKind::AnyExcept, 0, bracket_ranges(i + 2, k)});
      i = k + 1;
      return std::nullopt;
    }
  } else if (i + 3 <= n && chars[i + 1] != U'!') {
    const std::size_t k = closing_bracket(i + 2);
    if (k < n) {
      tokens_.push_back({TokenKind::AnyWithin, 0, bracket_ranges(i + 1, k)});
      i = k + 1;
      return std::nullopt;
    }
  }
  return pattern_error(i, GLOB_ERROR_INVALID_RANGE).error();
}

std::expected<GlobPattern, GlobPatternError> GlobPattern::compile(std::string_view pattern) {
  const std::u32string chars = to_code_points(pattern);
  GlobPattern result;
  std::size_t i = 0;
  while (i < chars.size()) {
    const char32_t c = chars[i];
    std::optional<GlobPatternError> error;
    if (c == U'?') {
      result.tokens_.push_back({TokenKind::AnyChar, 0, {}});
      ++i;
    } else if (c == U'*') {
      error = result.read_stars(chars, i);
    } else if (c == U'[') {
      error = result.read_bracket(chars, i);
    } else {
      result.tokens_.push_back({TokenKind::Char, c, {}});
      ++i;
    }
    if (error) return std::unexpected(std::move(*error));
  }

  const auto& tokens = result.tokens_;
  if (std::all_of(tokens.begin(), tokens.end(), [](const Token& t) { return t.kind == TokenKind::Char; })) {
    std::string text;
    for (const Token& t : tokens) append_utf8(text, t.ch);
    result.literal_ = std::move(text);
  }
  return result;
}

bool GlobPattern::matches(std::string_view name) const {
  // Walks the UTF-8 text by positions, decoding one character at a time: no copy of the name.
  if (!is_valid_utf8(name)) {
    const std::string valid = utf8_lossy(name);
    return matches(valid);
  }
  const auto is_star = [](const Token& t) {
    return t.kind == TokenKind::AnySequence || t.kind == TokenKind::AnyRecursiveSequence;
  };
  const auto single = [](const Token& t, char32_t c) {
    switch (t.kind) {
      case TokenKind::Char: return t.ch == c;
      case TokenKind::AnyChar: return true;
      case TokenKind::AnyWithin:
      case TokenKind::AnyExcept: {
        const bool within = std::any_of(t.ranges.begin(), t.ranges.end(),
                                        [c](const CharRange& r) { return r.first <= c && c <= r.last; });
        return within == (t.kind == TokenKind::AnyWithin);
      }
      default: return false;
    }
  };
  const auto next_char = [&](std::size_t at) {
    const auto lead = static_cast<unsigned char>(name[at]);
    if (lead < 0x80) return at + 1;
    decode_utf8(name, at);
    return at;
  };

  // Greedy matching with backtracking to the last star: every other token is one character.
  std::size_t t = 0;
  std::size_t s = 0;  // a byte position at a character boundary
  std::optional<std::size_t> star_token;
  std::size_t star_text = 0;
  while (s < name.size()) {
    if (t < tokens_.size()) {
      if (is_star(tokens_[t])) {
        star_token = t++;
        star_text = s;
        continue;
      }
      std::size_t after = s;
      const auto lead = static_cast<unsigned char>(name[s]);
      const char32_t c = lead < 0x80 ? (++after, static_cast<char32_t>(lead)) : decode_utf8(name, after);
      if (single(tokens_[t], c)) {
        ++t;
        s = after;
        continue;
      }
    }
    if (!star_token) return false;
    t = *star_token + 1;
    star_text = next_char(star_text);
    s = star_text;
  }
  while (t < tokens_.size() && is_star(tokens_[t])) ++t;
  return t == tokens_.size();
}

// One directory listed by the walks: the entries (temporaries left out) sorted by name, or none
// when the directory could not be read.
struct GlobListings::Listing {
  bool readable = false;
  std::vector<DirEntry> entries;
};

GlobListings::GlobListings() = default;
GlobListings::~GlobListings() = default;

const GlobListings::Listing& GlobListings::list(const std::string& os_path) {
  auto [at, inserted] = listings_.try_emplace(os_path);
  if (!inserted) return *at->second;
  at->second = std::make_unique<Listing>();
  Listing& listing = *at->second;
  if (IoResult<std::vector<DirEntry>> entries = sorted_directory(os_path)) {
    listing.entries = std::move(*entries);
    listing.readable = true;
  }
  return listing;
}

namespace {

// Walks the tree for the components of one pattern. An empty path stands for the base
// directory, so that the paths found below it stay relative and in the pattern's form. Paths
// are kept as text: a tree of tens of thousands of entries makes no path object per entry.
class GlobWalker {
 public:
  GlobWalker(std::vector<GlobPattern> components, bool require_dir, const std::filesystem::path& base_dir,
             GlobListings& listings)
      : components_(std::move(components)),
        require_dir_(require_dir),
        base_(base_dir.native()),
        listings_(listings),
        walk_paths_(components_.size()) {
    if (!base_.empty() && base_.back() != '/') base_ += '/';
    // Relative paths are looked up from the base directory, opened once: each call takes the
    // pattern's own text, with no joined copy. A base that cannot be opened matches nothing.
    if (!base_.empty()) base_fd_ = ::open(base_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
  ~GlobWalker() {
    if (base_fd_ >= 0) ::close(base_fd_);
  }
  GlobWalker(const GlobWalker&) = delete;
  GlobWalker& operator=(const GlobWalker&) = delete;

  std::vector<std::string> run(const std::string& root) {
    if (!components_.empty()) fill(0, root);
    return std::move(found_);
  }

 private:
  static const char* at_path(const std::string& p) { return p.empty() ? "." : p.c_str(); }

  bool stat_path(const std::string& p, struct stat& st) const { return ::fstatat(base_fd_, at_path(p), &st, 0) == 0; }

  bool lstat_path(const std::string& p, struct stat& st) const {
    return ::fstatat(base_fd_, at_path(p), &st, AT_SYMLINK_NOFOLLOW) == 0;
  }

  // The path a directory listing opens: a relative one joined to the base directory.
  std::string listing_path(const std::string& p) const {
    if (base_.empty() || (!p.empty() && p.front() == '/')) return at_path(p);
    return base_ + p;
  }

  bool is_dir(const std::string& p) const {
    struct stat st {};
    return stat_path(p, st) && S_ISDIR(st.st_mode);
  }

  bool is_last(std::size_t index) const { return index + 1 == components_.size(); }

  void emit(std::string p) {
    if (require_dir_ && !is_dir(p)) return;
    found_.push_back(std::move(p));
  }

  // Takes a path that matched component index - 1 on to component index.
  void fill(std::size_t index, const std::string& path) {
    const GlobPattern& pattern = components_[index];
    if (const auto& literal = pattern.literal()) {
      // No wildcard: no listing needed, only a test for that one name. A link counts even
      // when it leads nowhere, as it does when a wildcard finds it in a listing.
      const bool special = *literal == "." || *literal == "..";
      std::string next = join_path(path, *literal);
      struct stat st {};
      const bool found = special ? is_dir(path) : stat_path(next, st) || lstat_path(next, st);
      if (!found) return;
      if (is_last(index)) {
        emit(std::move(next));
      } else {
        fill(index + 1, next);
      }
      return;
    }
    if (!is_dir(path)) return;

    const GlobListings::Listing& listing = listings_.list(listing_path(path));
    if (!listing.readable) return;  // an unreadable directory is passed over

    // While a `**` lists a directory, it is on that `**`'s walk path, so that a link back to it
    // is not descended again.
    bool entered = false;
    if (pattern.is_recursive()) {
      struct stat st {};
      if (stat_path(path, st)) {
        walk_paths_[index].enter(DeviceInode{st.st_dev, st.st_ino});
        entered = true;
      }
    }
    for (const DirEntry& entry : listing.entries) visit(path, entry.name, entry.maybe_dir, index);
    if (entered) walk_paths_[index].leave();
  }

  // One listed entry of the directory `parent`, to be matched against component index.
  void visit(const std::string& parent, const std::string& name, bool maybe_dir, std::size_t index) {
    if (!components_[index].is_recursive()) {
      match_name(parent, name, index);
      return;
    }
    std::size_t last_recursive = index;
    while (last_recursive + 1 < components_.size() && components_[last_recursive + 1].is_recursive()) {
      ++last_recursive;
    }
    struct stat st {};
    const bool dir = maybe_dir && stat_path(join_path(parent, name), st) && S_ISDIR(st.st_mode);
    if (!dir) {
      // A file ends a `**` run: it must match what follows the run.
      if (!is_last(last_recursive)) match_name(parent, name, last_recursive + 1);
      return;
    }
    // A directory matches a trailing `**` itself, or is tried against what follows the run,
    // before its own entries are gone through with the same `**`.
    const std::string path = join_path(parent, name);
    if (is_last(last_recursive)) {
      found_.push_back(path);
    } else {
      match_name(parent, name, last_recursive + 1);
    }
    if (walk_paths_[last_recursive].holds(DeviceInode{st.st_dev, st.st_ino})) return;
    fill(last_recursive, path);
  }

  void match_name(const std::string& parent, const std::string& name, std::size_t index) {
    if (!is_valid_utf8(name)) return;
    if (!components_[index].matches(name)) return;
    if (is_last(index)) {
      emit(join_path(parent, name));
    } else {
      fill(index + 1, join_path(parent, name));
    }
  }

  std::vector<GlobPattern> components_;
  bool require_dir_;
  std::string base_;  // empty, or ending in "/"
  int base_fd_ = AT_FDCWD;
  GlobListings& listings_;
  std::vector<std::string> found_;
  std::vector<WalkPath> walk_paths_;  // one per component: each `**` keeps its own
};

}  // namespace

std::string glob_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '*' || c == '?' || c == '[' || c == ']') {
      out += '[';
      out += c;
      out += ']';
    } else {
      out += c;
    }
  }
  return out;
}

std::expected<std::vector<std::string>, GlobPatternError> glob_paths(const std::filesystem::path& base_dir,
                                                                     std::string_view pattern, GlobListings* listings) {
  QV_PHASE(Glob);
  // The whole pattern is checked first, so error positions count from its start.
  if (auto whole = GlobPattern::compile(pattern); !whole) return std::unexpected(whole.error());

  const std::string text = is_valid_utf8(pattern) ? std::string(pattern) : utf8_lossy(pattern);
  std::string root;
  std::size_t pos = 0;
  if (!text.empty() && text.front() == '/') {
    root.push_back('/');  // (assigning "/" trips a false -Wrestrict of g++ 12 under the sanitizers)
    pos = 1;
  }

  std::vector<GlobPattern> components;
  std::size_t chars_before = to_code_points(std::string_view(text).substr(0, pos)).size();
  while (pos < text.size()) {
    std::size_t end = text.find('/', pos);
    if (end == std::string::npos) end = text.size();
    const std::string_view component = std::string_view(text).substr(pos, end - pos);
    if (!component.empty()) {
      auto compiled = GlobPattern::compile(component);
      // Only a bracket expression holding "/" compiles whole but not split into components.
      if (!compiled) return pattern_error(compiled.error().position + chars_before, compiled.error().message);
      components.push_back(std::move(*compiled));
    }
    chars_before += to_code_points(component).size() + 1;
    pos = end + 1;
  }
  const bool require_dir = !text.empty() && text.back() == '/';
  GlobListings own;
  return GlobWalker(std::move(components), require_dir, base_dir, listings ? *listings : own).run(root);
}

}  // namespace quorvane
