// Shortening of spells in source files: whole class tokens are rewritten where extraction finds
// them, in one pass per file; files are rewritten as the user's own (owner, mode, links kept).
#include "commands/shorten.hpp"

#include <algorithm>
#include <sys/stat.h>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "buffer/message_buffer.hpp"
#include "core/config/config_bootstrap.hpp"
#include "core/config/config_paths.hpp"
#include "core/parser/class_scanner.hpp"
#include "core/parser/class_token_sink.hpp"
#include "core/parser/parser_base.hpp"
#include "core/spell/property_names.hpp"
#include "core/spell/spell.hpp"
#include "platform/dir_walk.hpp"
#include "platform/files.hpp"
#include "platform/text.hpp"
#include "platform/user_file.hpp"

namespace quorvane {
namespace fs = std::filesystem;

namespace {

// Where a spell's component starts in its token: after the area ("__"), the focus ("}") and
// the effects (":"), split as Spell::create splits them.
std::size_t component_offset(std::string_view token) {
  std::size_t offset = 0;
  std::string_view rest = token;
  if (token.size() >= 2 && token.starts_with("q!") && token.back() == ';') {
    offset = 2;
    rest = token.substr(2, token.size() - 3);
  }
  for (std::string_view separator : {std::string_view("__"), std::string_view("}"), std::string_view(":")}) {
    const std::size_t at = rest.find(separator);
    if (at == std::string_view::npos) continue;
    offset += at + separator.size();
    rest.remove_prefix(at + separator.size());
  }
  return offset;
}

// The token with its component replaced by the component's alias, when the token is a spell
// whose component is a full property name.
std::optional<std::string> shortened_spell(std::string_view token, const std::optional<ScrollMap>& scrolls) {
  auto spell = Spell::create(token, scrolls);
  if (!spell || !*spell) return std::nullopt;
  const PropertyMap& aliases = shorten_map();
  const std::string& component = (*spell)->component;
  auto alias = aliases.find(component);
  if (alias == aliases.end()) return std::nullopt;
  std::size_t at = component_offset(token);
  if (token.substr(at, component.size()) != component) at = token.find(component);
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

// One token occurrence to replace: its byte span in the text and its new text.
struct Edit {
  std::size_t start;
  std::size_t end;
  const std::string* replacement;
};

// Gathers the edits of one text: every whole class token, at the places where extraction finds
// it, whose replacement differs from it. A span that an earlier pass already rewrites is left
// to that pass, so overlapping matches never rewrite the same bytes twice.
class EditCollector {
 public:
  EditCollector(std::string_view text, const std::optional<ScrollMap>& scrolls)
      : text_(text), scrolls_(scrolls), claimed_(text.size(), false) {}

  void add(std::string_view token) {
    if (token.empty()) return;
    const std::string* replacement = replacement_of(token);
    if (!replacement) return;
    const std::size_t start = static_cast<std::size_t>(token.data() - text_.data());
    const std::size_t end = start + token.size();
    for (std::size_t i = start; i < end; ++i) {
      if (claimed_[i]) return;
    }
    std::fill(claimed_.begin() + static_cast<std::ptrdiff_t>(start), claimed_.begin() + static_cast<std::ptrdiff_t>(end),
              true);
    edits_.push_back(Edit{start, end, replacement});
  }

  // A braced piece: its token after the bracket clean-up, when that is one run of the piece.
  void add_braced(std::string_view piece) {
    const std::string_view token = strip_brackets(piece, strip_);
    if (token.empty() || token.data() < piece.data() || token.data() + token.size() > piece.data() + piece.size()) {
      return;
    }
    add(token);
  }

  // The text with every edit applied, in one pass; none when there is no edit.
  std::optional<std::string> apply() {
    if (edits_.empty()) return std::nullopt;
    std::sort(edits_.begin(), edits_.end(), [](const Edit& a, const Edit& b) { return a.start < b.start; });
    std::string out;
    out.reserve(text_.size());
    std::size_t from = 0;
    for (const Edit& edit : edits_) {
      out.append(text_, from, edit.start - from);
      out += *edit.replacement;
      from = edit.end;
    }
    out.append(text_, from);
    return out;
  }

  std::uint64_t occurrences() const { return edits_.size(); }

 private:
  // The token's replacement, computed once per distinct token; none when it has none.
  const std::string* replacement_of(std::string_view token) {
    auto [it, inserted] = replacements_.try_emplace(token);
    if (inserted) {
      auto replacement = replacement_for(token, scrolls_);
      if (replacement && *replacement != token) it->second = std::move(*replacement);
    }
    return it->second ? &*it->second : nullptr;
  }

  std::string_view text_;
  const std::optional<ScrollMap>& scrolls_;
  std::vector<bool> claimed_;
  std::vector<Edit> edits_;
  std::unordered_map<std::string_view, std::optional<std::string>> replacements_;
  StripScratch strip_;
};

// The rewritten text and its count of replaced occurrences, or none when nothing changes.
std::optional<std::pair<std::string, std::uint64_t>> shortened_text(std::string_view text,
                                                                     const std::optional<ScrollMap>& scrolls) {
  ClassMatches matches;
  scan_class_matches(text, matches);
  EditCollector edits(text, scrolls);
  const auto split = [&](const std::vector<ClassMatch>& list) {
    for (const ClassMatch& m : list) for_each_class_piece(m.capture, [&](std::string_view piece) { edits.add(piece); });
  };
  const auto split_braced = [&](const std::vector<ClassMatch>& list) {
    for (const ClassMatch& m : list) {
      for_each_class_piece(m.capture, [&](std::string_view piece) { edits.add_braced(piece); });
    }
  };
  split(matches.class_name_quoted);
  split(matches.class_quoted);
  for (const ClassMatch& m : matches.templates) edits.add(m.capture);
  split_braced(matches.class_name_braced);
  split_braced(matches.class_braced);
  auto rewritten = edits.apply();
  if (!rewritten || *rewritten == text) return std::nullopt;
  return std::pair{std::move(*rewritten), edits.occurrences()};
}

// Files of one identity (device and inode).
struct FileKey {
  dev_t dev;
  ino_t ino;
  bool operator==(const FileKey&) const = default;
};
struct FileKeyHash {
  std::size_t operator()(const FileKey& k) const { return std::hash<ino_t>()(k.ino) * 31 + std::hash<dev_t>()(k.dev); }
};
using FileKeySet = std::unordered_set<FileKey, FileKeyHash>;

std::optional<FileKey> key_of(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileKey{st.st_dev, st.st_ino};
}

void add_key(FileKeySet& set, const fs::path& path) {
  if (auto key = key_of(path)) set.insert(*key);
}

void add_regular_files_in(FileKeySet& set, const fs::path& dir) {
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) add_key(set, it->path());
}

// The output name that a build in the one-sheet-per-file mode gives a source file.
fs::path per_file_output_name(const fs::path& file) {
  std::string name = file.filename().native();
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot != 0) name.resize(dot);
  name += ".css";
  return name;
}

// The engine's own files, which shorten never rewrites: the configuration directory (the
// configuration and the external scroll and variable files), the lock file, the custom
// animations, ".browserslistrc" and every style sheet that a build of this configuration writes.
FileKeySet engine_files(const fs::path& working_dir, const ConfigFs& config,
                        const std::vector<Result<std::vector<fs::path>>>& project_files) {
  FileKeySet set;
  if (auto base = config_base_dir(working_dir)) {
    add_regular_files_in(set, *base / CONFIG_DIR_NAME);
    add_regular_files_in(set, *base / ANIMATIONS_DIR_NAME);
    add_key(set, *base / LOCK_FILE_NAME);
  }
  if (auto file = config_file_path(working_dir)) add_key(set, *file);
  add_key(set, working_dir / ".browserslistrc");
  for (std::size_t i = 0; i < config.projects.size(); ++i) {
    const ConfigFsProject& project = config.projects[i];
    const fs::path output_dir = working_dir / fs::path(project.output_dir_path.value_or(std::string(DEFAULT_OUTPUT_DIR)));
    if (project.single_output_file_name) {
      add_key(set, output_dir / *project.single_output_file_name);
    } else if (project_files[i]) {
      for (const fs::path& file : *project_files[i]) add_key(set, output_dir / per_file_output_name(file));
    }
  }
  if (config.shared) {
    for (const ConfigFsShared& section : *config.shared) {
      if (!section.output_path.empty()) add_key(set, working_dir / fs::path(section.output_path));
    }
  }
  return set;
}

Status shorten_file(const fs::path& path, const std::optional<ScrollMap>& scrolls, ShortenStats& stats) {
  for (int attempt = 0; attempt < USER_FILE_ATTEMPTS; ++attempt) {
    auto read = read_file_snapshot(path);
    if (!read) return {};  // unreadable or not UTF-8: skipped silently
    auto rewritten = shortened_text(read->text, scrolls);
    if (!rewritten) return {};
    const std::string& working = rewritten->first;
    auto written = replace_user_file(path, working, read->identity, read->text);
    if (!written) return fail(std::move(written.error()));
    if (*written == UserFileWrite::Changed) continue;
    if (*written == UserFileWrite::Vanished) {
      add_message(vanished_file_notice(path));
      return {};
    }
    stats.files_changed += 1;
    stats.spells_shortened += rewritten->second;
    stats.bytes_saved += static_cast<std::int64_t>(read->text.size()) - static_cast<std::int64_t>(working.size());
    return {};
  }
  return fail(kept_changing_error(path));
}

// Every regular file below the path goes to the list, in walk order; a path that names nothing
// to walk is passed over without a notice, as is a directory already on the walk path.
struct FileCollector {
  std::vector<fs::path>& files;
  std::optional<IoError> error;

  bool file(std::string path, const PathInfo&) {
    files.emplace_back(std::move(path));
    return true;
  }
  bool invalid(const std::string&) const { return true; }
  bool enter_directory(const DeviceInode&) const { return true; }
  void left_directory(const DeviceInode&) const {}
  bool unlisted(const std::string&, IoError failure) {
    error = std::move(failure);
    return false;
  }
  std::string entry_path(const std::string& dir, const std::string& name) const { return join_path(dir, name); }
};

}  // namespace

Status collect_files_recursive(const fs::path& path, std::vector<fs::path>& files) {
  FileCollector collector{files, std::nullopt};
  walk_tree(path.native(), collector);
  if (collector.error) return fail(std::move(*collector.error));
  return {};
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
  // Every walk first, so that no project's sources include another project's outputs; a walk's
  // error still ends the run only when its project's turn comes.
  std::vector<Result<std::vector<fs::path>>> project_files;
  for (const ConfigFsProject& project : config->projects) {
    std::vector<fs::path> files;
    Status walked;
    for (const std::string& input : project.input_paths) {
      walked = collect_files_recursive(working_dir / input, files);
      if (!walked) break;
    }
    if (walked) {
      project_files.emplace_back(std::move(files));
    } else {
      project_files.emplace_back(fail(std::move(walked.error())));
    }
  }
  const FileKeySet skipped = engine_files(working_dir, *config, project_files);
  for (auto& files : project_files) {
    if (!files) return fail(std::move(files.error()));
    for (const fs::path& file : *files) {
      if (const auto key = key_of(file); key && skipped.contains(*key)) continue;
      if (auto done = shorten_file(file, config->scrolls, stats); !done) return done;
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
