// Shortening of spells in source files. Files are rewritten through the safe-write helper,
// so a failure never leaves a user's source file half-written.
#include "commands/shorten.hpp"

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <unordered_set>

#include <fmt/format.h>

#include "buffer/message_buffer.hpp"
#include "core/config/config_bootstrap.hpp"
#include "core/parser/parser_base.hpp"
#include "core/spell/property_names.hpp"
#include "core/spell/spell.hpp"
#include "platform/files.hpp"
#include "platform/text.hpp"

namespace quorvane {
namespace fs = std::filesystem;

namespace {

// The token with the first occurrence of its component replaced by the component's alias,
// when the token is a spell whose component is a full property name.
std::optional<std::string> shortened_spell(std::string_view token, const std::optional<ScrollMap>& scrolls) {
  auto spell = Spell::create(token, scrolls);
  if (!spell || !*spell) return std::nullopt;
  const PropertyMap& aliases = shorten_map_init();
  const std::string& component = (*spell)->component;
  auto alias = aliases.find(component);
  if (alias == aliases.end()) return std::nullopt;
  const std::size_t at = token.find(component);
  if (at == std::string_view::npos) return std::nullopt;
  std::string replaced(token);
  replaced.replace(at, component.size(), alias->second);
  return replaced;
}

bool is_template_token(std::string_view token) {
  return token.size() >= 2 && token.starts_with("q!") && token.ends_with(";");
}

std::optional<std::string> replacement_for(std::string_view token, const std::optional<ScrollMap>& scrolls) {
  if (!is_template_token(token)) return shortened_spell(token, scrolls);
  const std::string_view inner = token.substr(2, token.size() - 3);
  bool changed = false;
  std::string joined = "q!";
  bool first = true;
  for (std::string_view piece : split_text(inner, "--")) {
    if (!first) joined += "--";
    first = false;
    auto shortened = shortened_spell(piece, scrolls);
    if (shortened && *shortened != piece) {
      joined += *shortened;
      changed = true;
    } else {
      joined += piece;
    }
  }
  if (!changed) return std::nullopt;
  joined += ';';
  return joined;
}

// Replaces every non-overlapping occurrence and counts them.
std::size_t replace_counting(std::string& text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t count = 0;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t hit = text.find(from, pos);
    if (hit == std::string::npos) break;
    out.append(text, pos, hit - pos);
    out.append(to);
    pos = hit + from.size();
    ++count;
  }
  if (count == 0) return 0;
  out.append(text, pos, std::string::npos);
  text = std::move(out);
  return count;
}

Status shorten_file(const fs::path& path, const Parser& parser, const std::optional<ScrollMap>& scrolls,
                    ShortenStats& stats) {
  auto text = read_file_utf8(path);
  if (!text) return {};  // unreadable or not UTF-8: skipped silently
  std::vector<std::string> tokens;
  std::unordered_set<std::string> seen;
  collect_classes(parser, *text, tokens, seen);
  if (tokens.empty()) return {};

  std::string working = *text;
  std::uint64_t occurrences = 0;
  bool changed = false;
  for (const std::string& token : tokens) {
    auto replacement = replacement_for(token, scrolls);
    if (!replacement || *replacement == token || token.empty()) continue;
    const std::size_t count = replace_counting(working, token, *replacement);
    if (count == 0) continue;
    occurrences += count;
    changed = true;
  }
  if (!changed || working == *text) return {};
  if (auto written = write_file_atomic(path, working); !written) return written;
  stats.files_changed += 1;
  stats.spells_shortened += occurrences;
  stats.bytes_saved += static_cast<std::int64_t>(text->size()) - static_cast<std::int64_t>(working.size());
  return {};
}

// Directories on the current walk path, by device and inode, so that a link back to an
// ancestor is not entered again.
struct DirKey {
  dev_t dev;
  ino_t ino;
  bool operator==(const DirKey&) const = default;
};

Status collect_files_guarded(const fs::path& path, std::vector<fs::path>& files, std::vector<DirKey>& walk) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  if (S_ISREG(st.st_mode)) {
    files.push_back(path);
    return {};
  }
  if (!S_ISDIR(st.st_mode)) return {};
  const DirKey key{st.st_dev, st.st_ino};
  for (const DirKey& k : walk) {
    if (k == key) return {};
  }
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return fail(EngineError::io_errno(errno));
  std::vector<fs::path> entries;
  for (;;) {
    errno = 0;
    dirent* entry = ::readdir(dir);
    if (!entry) {
      const int code = errno;
      if (code != 0) {
        ::closedir(dir);
        return fail(EngineError::io_errno(code));
      }
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    entries.push_back(path / name);
  }
  ::closedir(dir);
  walk.push_back(key);
  for (const fs::path& entry : entries) {
    if (auto walked = collect_files_guarded(entry, files, walk); !walked) return walked;
  }
  walk.pop_back();
  return {};
}

}  // namespace

Status collect_files_recursive(const fs::path& path, std::vector<fs::path>& files) {
  std::vector<DirKey> walk;
  return collect_files_guarded(path, files, walk);
}

std::string format_byte_size(std::int64_t bytes) {
  const std::uint64_t magnitude =
      bytes < 0 ? static_cast<std::uint64_t>(-(bytes + 1)) + 1 : static_cast<std::uint64_t>(bytes);
  if (magnitude < 1024) return fmt::format("{} B", bytes);
  double divisor = 1024.0;
  const char* unit = "KB";
  if (magnitude >= 1073741824ull) {
    divisor = 1073741824.0;
    unit = "GB";
  } else if (magnitude >= 1048576ull) {
    divisor = 1048576.0;
    unit = "MB";
  }
  // fmt rounds the exact binary value (exact halves to the even hundredth) and, unlike printf,
  // ignores the host process's LC_NUMERIC, so the decimal mark is always a full stop.
  return fmt::format("{:.2f} {}", static_cast<double>(bytes) / divisor, unit);
}

Status shorten(const fs::path& working_dir) {
  auto config = get_or_create_config(working_dir, "shorten");
  if (!config) return fail(std::move(config.error()));
  ShortenStats stats;
  for (const ConfigFsProject& project : config->projects) {
    const Parser parser = Parser::create();
    std::vector<fs::path> files;
    for (const std::string& input : project.input_paths) {
      if (auto walked = collect_files_recursive(working_dir / input, files); !walked) return walked;
    }
    for (const fs::path& file : files) {
      if (auto done = shorten_file(file, parser, config->scrolls, stats); !done) return done;
    }
  }
  if (stats.files_changed > 0) {
    add_message(fmt::format("{} spell{} shortened in {} file{}, {} saved.", stats.spells_shortened,
                            stats.spells_shortened == 1 ? "" : "s", stats.files_changed,
                            stats.files_changed == 1 ? "" : "s", format_byte_size(stats.bytes_saved)));
  }
  return {};
}

}  // namespace quorvane
