// Style-sheet steps that touch files: shared and critical section styles (file entries
// read as CSS), writing output files and injecting critical CSS into HTML files.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/output_css.hpp"
#include "core/css_generator/css_generator_base.hpp"
#include "core/engine_error.hpp"
#include "core/spell/spell.hpp"

namespace quorvane {

// An injected block: the opening tag, then the shortest run up to the first "</style>".
inline constexpr std::string_view CRITICAL_STYLE_OPEN = "<style data-quorvane-critical-css>";
inline constexpr std::string_view STYLE_CLOSE = "</style>";

// "<style data-quorvane-critical-css>{}</style>", every "</style" of the CSS (in any case)
// written as "<\/style", which means the same to CSS but cannot end the element early.
std::string critical_style_tag(std::string_view css);

// The text with every earlier injected block removed, left to right without overlap, found
// by plain searches in linear time.
std::string remove_critical_blocks(std::string_view html);

// The optimised CSS of a section's styles: spell rules first, then the texts of file entries.
// An entry is a file entry when it names a regular file, a relative one under the working directory.
Result<std::string> style_section_css(const CssGenerator& generator, const std::optional<ScrollMap>& scrolls,
                                      const std::vector<std::string>& entries, const std::filesystem::path& working_dir);

// Writes each (path, CSS) pair in order, creating missing parent directories; a relative path
// is written under the working directory and named as given in errors.
Status write_output_files(const std::filesystem::path& working_dir, const std::vector<OutputCss>& outputs);

// Replaces earlier injected blocks in each HTML file by the new block before its last "</head>".
// A page keeps its owner, mode and links; one deleted meanwhile stays deleted (with a notice),
// one edited meanwhile is read again and injected again.
Status inject_critical_css(const std::filesystem::path& working_dir, const std::vector<OutputCss>& outputs);

}  // namespace quorvane
