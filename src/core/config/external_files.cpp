// Custom animation files and external scroll and variable files. Only the animations step can
// fail the load; problems with the external files become notices and the load goes on.
#include "core/config/external_files.hpp"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

#include <fmt/format.h>

#include "buffer/message_buffer.hpp"
#include "core/config/config_paths.hpp"
#include "platform/files.hpp"
#include "platform/glob.hpp"
#include "platform/json/json_value.hpp"
#include "platform/unicode.hpp"

namespace quorvane {
namespace fs = std::filesystem;

namespace {

// Format strings filled at run time, so their placeholders must fit the calls: search_failed takes
// the error text, read_failed and parse_failed the file name and then the error, loaded the file
// name, and merged nothing.
struct ExternalFileNotices {
  std::string_view search_failed;
  std::string_view read_failed;
  std::string_view parse_failed;
  std::string_view loaded;
  std::string_view merged;
};

constexpr ExternalFileNotices SCROLL_NOTICES{
    "Failed to search for external scroll files: {}",
    "Failed to read external scroll file '{}': {}",
    "Failed to parse external scroll file '{}': {}",
    "Loaded external scrolls from '{}'",
    "External scroll files were merged with configuration",
};

constexpr ExternalFileNotices VARIABLE_NOTICES{
    "Failed to search for external variables files: {}",
    "Failed to read external variables file '{}': {}",
    "Failed to parse external variables file '{}': {}",
    "Loaded external variables from '{}'",
    "External variable files were merged with configuration",
};

// Reads every file of the configuration directory whose name matches file_pattern, in the
// matcher's order, and hands each parsed document to `take`, which says whether the document
// has the expected shape. Gives whether at least one file was loaded.
template <class Take>
Result<bool> for_each_external_file(const fs::path& working_dir, std::string_view file_pattern,
                                    const ExternalFileNotices& notices, Take take) {
  const auto base = config_base_dir(working_dir);
  // The one failure passed on as an error; everything after it becomes a notice or a skip.
  if (!base) return fail(base.error());
  // The pattern is matched inside the configuration directory, so the directory's own name is
  // a place, not a pattern, even when it holds "[" or "*".
  const fs::path config_dir = *base / CONFIG_DIR_NAME;
  const auto matches = glob_paths(config_dir, file_pattern);
  if (!matches) {
    add_message(fmt::format(fmt::runtime(notices.search_failed), matches.error().text()));
    // A failed search counts as nothing loaded, so the callers go on with the entries they already
    // hold.
    return false;
  }
  bool loaded = false;
  for (const std::string& found : *matches) {
    const fs::path match = config_dir / found;
    const std::string name = match.filename().native();
    // The name goes into the notices as text, so a file whose name is not UTF-8 is passed over
    // silently before it is read.
    if (!is_valid_utf8(name)) continue;
    const auto text = read_file_utf8(match);
    if (!text) {
      add_message(fmt::format(fmt::runtime(notices.read_failed), name, text.error().text()));
      continue;
    }
    const auto document = parse_json_value(*text);
    if (!document) {
      add_message(fmt::format(fmt::runtime(notices.parse_failed), name, document.error().text()));
      continue;
    }
    // A document of the wrong shape leaves no notice and does not count as loaded. One of the
    // right shape counts even when it adds no entry.
    if (!take(*document)) continue;
    add_message(fmt::format(fmt::runtime(notices.loaded), name));
    loaded = true;
  }
  return loaded;
}

// The part of a file name after its last "."; none when there is no "." or the only one
// opens the name.
std::optional<std::string_view> extension_of(std::string_view name) {
  // "fade.in.css" gives "css", ".css" gives none, and "fade." gives an empty extension, which is
  // not the same as none.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

}  // namespace

Result<CustomAnimations> load_custom_animations(const fs::path& working_dir) {
  const auto base = config_base_dir(working_dir);
  if (!base) return fail(base.error());
  const fs::path dir = *base / ANIMATIONS_DIR_NAME;
  CustomAnimations animations;
  // A missing directory is normal and gives an empty map.
  if (!path_exists(dir)) return animations;

  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return fail(io_error_from(ec));
  // The iterator leaves out "." and "..", so being at the end at once means the directory has no
  // entries.
  if (it == fs::directory_iterator()) {
    // rmdir removes only an empty directory, so an entry created since the check makes the load
    // fail and is not lost.
    if (::rmdir(dir.c_str()) != 0) return fail(EngineError::io_errno(errno));
    add_message(
        "No custom animations were found in the 'animations' directory. Deleted unnecessary 'animations' directory");
    return animations;
  }

  // An increment that fails sets ec and turns the iterator into the end iterator. The loop then
  // stops as if finished, and only the check of ec after it tells the two apart.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().native();
    const fs::path path = dir / name;
    struct stat st {};
    // stat follows links, so a link to a regular file is accepted, while a dangling link fails
    // here and is skipped with the notice.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      add_message(fmt::format("Only files are supported in the 'animations' directory. Skipping directory: {}.",
                              path_to_lossy_utf8(path)));
      continue;
    }
    const auto extension = extension_of(name);
    // A name without an extension, such as "README" or ".css", is skipped silently, while
    // "notes.txt" and "fade." go on to the notice below.
    if (!extension || !is_valid_utf8(*extension)) continue;
    // The comparison is case-sensitive: "fade.CSS" is skipped as a non-CSS file.
    if (*extension != "css") {
      add_message(fmt::format("Only CSS files are supported in the 'animations' directory. Skipping non-CSS file: {}.",
                              path_to_lossy_utf8(path)));
      continue;
    }
    // Cuts off the extension and its dot: "fade.in.css" has 11 characters, less 3 and 1 leaves the
    // 7 of "fade.in".
    const std::string_view stem = std::string_view(name).substr(0, name.size() - extension->size() - 1);
    if (!is_valid_utf8(stem)) continue;
    auto text = read_file_utf8(path);
    // Unlike an external file that cannot be read, an unreadable animation ends the whole load.
    if (!text) return fail(text.error());
    animations.insert_or_assign(std::string(stem), std::move(*text));
  }
  if (ec) return fail(io_error_from(ec));
  return animations;
}

Result<std::optional<ScrollMap>> merge_external_scrolls(const fs::path& working_dir,
                                                        std::optional<ScrollMap> scrolls) {
  // Starting from the scrolls passed in gives them precedence over every file's, since names
  // already in the map are never replaced.
  ScrollMap map = scrolls ? std::move(*scrolls) : ScrollMap{};
  const auto loaded = for_each_external_file(working_dir, EXTERNAL_SCROLLS_PATTERN, SCROLL_NOTICES,
                                             [&](const JsonValue& document) {
    const JsonValue* items = document.find("scrolls");
    if (items == nullptr || !items->is_array()) return false;
    for (const JsonValue& item : items->as_array()) {
      const JsonValue* name = item.find("name");
      const JsonValue* spells = item.find("spells");
      // A malformed item is dropped alone; the other scrolls of the document are still taken.
      if (name == nullptr || !name->is_string() || spells == nullptr || !spells->is_array()) continue;
      if (map.contains(name->as_string())) continue;  // the first definition wins
      std::vector<std::string> texts;
      for (const JsonValue& spell : spells->as_array()) {
        // Elements that are not strings are left out, so a scroll can end up with fewer spells
        // than listed, or none, and still claims its name.
        if (spell.is_string()) texts.push_back(spell.as_string());
      }
      map.emplace(name->as_string(), std::move(texts));
    }
    return true;
  });
  // Two levels of result: an empty one is an error, while a held false only means that no file was
  // loaded.
  if (!loaded) return fail(loaded.error());
  // Tested before the notice, so loaded files that bring no scroll to an empty map are not
  // reported as merged.
  if (map.empty()) return std::optional<ScrollMap>();
  if (*loaded) add_message(std::string(SCROLL_NOTICES.merged));
  return std::optional<ScrollMap>(std::move(map));
}

Result<std::optional<Variables>> merge_external_variables(const fs::path& working_dir,
                                                          std::optional<Variables> variables) {
  Variables list = variables ? std::move(*variables) : Variables{};
  std::unordered_set<std::string> known;
  // The names passed in are known from the start, so no file can override them. Duplicates already
  // in the list stay, as only additions are checked.
  for (const auto& [name, value] : list) known.insert(name);
  const auto loaded = for_each_external_file(working_dir, EXTERNAL_VARIABLES_PATTERN, VARIABLE_NOTICES,
                                             [&](const JsonValue& document) {
    const JsonValue* members = document.find("variables");
    if (members == nullptr || !members->is_object()) return false;
    // Members come in byte order of their names.
    for (const auto& [name, value] : members->as_object()) {
      // A value that is not a string does not claim its name, so a later file can still define
      // that variable.
      if (!value.is_string() || known.contains(name)) continue;
      known.insert(name);
      list.emplace_back(name, value.as_string());
    }
    return true;
  });
  if (!loaded) return fail(loaded.error());
  if (list.empty()) return std::optional<Variables>();
  // Runs even when no file was loaded, so the variables passed in come back sorted too.
  sort_by_name(list);
  if (*loaded) add_message(std::string(VARIABLE_NOTICES.merged));
  return std::optional<Variables>(std::move(list));
}

}  // namespace quorvane
