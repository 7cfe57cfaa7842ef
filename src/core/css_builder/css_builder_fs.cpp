// File steps of style-sheet building. Style sheets are renamed into place and HTML pages are
// rewritten as the user's own files, so an interrupted build never leaves either half-written.
#include "core/css_builder/css_builder_fs.hpp"

#include <sys/stat.h>
#include <unordered_set>

#include <fmt/format.h>

#include "buffer/message_buffer.hpp"
#include "core/css_builder/css_builder_base.hpp"
#include "platform/files.hpp"
#include "platform/user_file.hpp"
#include "platform/phase_timer.hpp"

namespace quorvane {
namespace fs = std::filesystem;

namespace {

bool is_regular_file(const fs::path& path) {
  // A text with a NUL byte names no file; the system call would see only the part before it.
  if (path.native().find('\0') != std::string::npos) return false;
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string critical_style_tag(std::string_view css) {
  constexpr std::string_view style_end = "</style";
  std::string tag(CRITICAL_STYLE_OPEN);
  tag.reserve(tag.size() + css.size() + STYLE_CLOSE.size());
  std::size_t from = 0;
  for (std::size_t at = css.find("</"); at != std::string_view::npos; at = css.find("</", at + 2)) {
    if (css.size() - at < style_end.size()) break;
    bool matches = true;
    for (std::size_t i = 2; i < style_end.size() && matches; ++i) {
      const char c = css[at + i];
      matches = (c | 0x20) == style_end[i];
    }
    if (!matches) continue;
    tag.append(css, from, at + 1 - from);
    tag += '\\';
    from = at + 1;
  }
  tag.append(css, from);
  tag += STYLE_CLOSE;
  return tag;
}

std::string remove_critical_blocks(std::string_view html) {
  std::string out;
  std::size_t kept_from = 0;
  std::size_t search_from = 0;
  for (;;) {
    const std::size_t open = html.find(CRITICAL_STYLE_OPEN, search_from);
    if (open == std::string_view::npos) break;
    const std::size_t close = html.find(STYLE_CLOSE, open + CRITICAL_STYLE_OPEN.size());
    // No later "</style>": neither this opening tag nor any later one ends a block.
    if (close == std::string_view::npos) break;
    if (out.empty()) out.reserve(html.size());
    out.append(html, kept_from, open - kept_from);
    kept_from = close + STYLE_CLOSE.size();
    search_from = kept_from;
  }
  if (kept_from == 0) return std::string(html);
  out.append(html, kept_from);
  return out;
}

Result<std::string> style_section_css(const CssGenerator& generator, const std::optional<ScrollMap>& scrolls,
                                      const std::vector<std::string>& entries) {
  std::unordered_set<std::string_view> seen;
  std::vector<Spell> spells;
  std::string file_texts;
  for (const std::string& entry : entries) {
    if (!seen.insert(entry).second) continue;
    if (is_regular_file(entry)) {
      auto text = read_file_utf8(entry);
      if (!text) {
        // The read error's own text, without the engine's "IO error: " prefix.
        return fail(EngineError::invalid_input(fmt::format("Error reading file {}; {}", entry, text.error().text())));
      }
      file_texts += *text;
      continue;
    }
    auto spell = Spell::create(entry, scrolls);
    if (!spell) return fail(std::move(spell.error()));
    if (*spell) spells.push_back(std::move(**spell));
  }
  auto rules = build_rules_from_spells(generator, spells);
  if (!rules) return fail(std::move(rules.error()));
  std::string css;
  for (const auto& rule : *rules) css += rule;
  css += file_texts;
  return generator.optimizer().optimize(css);
}

Status write_output_files(const std::vector<OutputCss>& outputs) {
  std::unordered_set<std::string> swept;
  QV_PHASE(Write);
  for (const OutputCss& output : outputs) {
    const fs::path path(output.path);
    const fs::path parent = path.parent_path();
    if (!parent.empty() && path.has_filename()) {
      if (auto made = create_dir_all(parent); !made) return made;
    }
    if (swept.insert(parent.native()).second) remove_stale_temporaries(parent.empty() ? fs::path(".") : parent);
    if (auto written = write_generated_file(path, output.css); !written) return written;
  }
  return {};
}

Status inject_critical_css(const fs::path& working_dir, const std::vector<OutputCss>& outputs) {
  std::unordered_set<std::string> swept;
  QV_PHASE(Critical);
  for (const OutputCss& output : outputs) {
    const fs::path file = working_dir / output.path;
    const fs::path parent = file.parent_path();
    if (swept.insert(parent.native()).second) remove_stale_temporaries(parent.empty() ? fs::path(".") : parent);
    bool done = false;
    for (int attempt = 0; attempt < USER_FILE_ATTEMPTS && !done; ++attempt) {
      auto page = read_file_snapshot(file);
      if (!page) return fail(std::move(page.error()));
      std::string html = remove_critical_blocks(page->text);
      const std::string block = critical_style_tag(output.css);
      const std::size_t head = html.rfind("</head>");
      if (head == std::string::npos) {
        html += block;
      } else {
        html.insert(head, block);
      }
      auto written = replace_user_file(file, html, page->identity, page->text);
      if (!written) return fail(std::move(written.error()));
      if (*written == UserFileWrite::Changed) continue;
      if (*written == UserFileWrite::Vanished) add_message(vanished_file_notice(file));
      done = true;
    }
    if (!done) return fail(kept_changing_error(file));
  }
  return {};
}

}  // namespace quorvane
