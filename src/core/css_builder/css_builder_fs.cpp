// File steps of style-sheet building. Every file is written whole through the safe-write
// helper, so an interrupted build never leaves a half-written style sheet or HTML file.
#include "core/css_builder/css_builder_fs.hpp"

#include <sys/stat.h>
#include <unordered_set>

#include <fmt/format.h>

#include "core/css_builder/css_builder_base.hpp"
#include "platform/files.hpp"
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
  return fmt::format("<style data-quorvane-critical-css>{}</style>", css);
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
        return fail(EngineError::invalid_input(fmt::format("Error reading file {}; {}", entry, text.error().detail())));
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
  QV_PHASE(Write);
  for (const OutputCss& output : outputs) {
    const fs::path path(output.path);
    const fs::path parent = path.parent_path();
    if (!parent.empty() && path.has_filename()) {
      if (auto made = create_dir_all(parent); !made) return made;
    }
    if (auto written = write_file_atomic(path, output.css); !written) return written;
  }
  return {};
}

Status inject_critical_css(const fs::path& working_dir, const Regex& critical_pattern,
                           const std::vector<OutputCss>& outputs) {
  QV_PHASE(Critical);
  for (const OutputCss& output : outputs) {
    const fs::path file = working_dir / output.path;
    auto text = read_file_utf8(file);
    if (!text) return fail(std::move(text.error()));
    std::string html = critical_pattern.replace_all(*text, "");
    const std::string block = critical_style_tag(output.css);
    const std::size_t head = html.rfind("</head>");
    if (head == std::string::npos) {
      html += block;
    } else {
      html.insert(head, block);
    }
    if (auto written = write_file_atomic(file, html); !written) return written;
  }
  return {};
}

}  // namespace quorvane
