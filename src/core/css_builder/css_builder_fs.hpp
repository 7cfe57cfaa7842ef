// Style-sheet steps that touch files: shared and critical section styles (file entries
// read as CSS), writing output files and injecting critical CSS into HTML files.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/css_builder/output_css.hpp"
#include "core/css_generator/css_generator_base.hpp"
#include "core/engine_error.hpp"
#include "core/spell/spell.hpp"
#include "platform/regex.hpp"

namespace quorvane {

inline constexpr std::string_view CRITICAL_CSS_PATTERN = "(?s)<style data-quorvane-critical-css>.*?</style>";

// "<style data-quorvane-critical-css>{}</style>".
std::string critical_style_tag(std::string_view css);

// The optimised CSS of a section's styles: spell rules first, then the texts of file entries.
Result<std::string> style_section_css(const CssGenerator& generator, const std::optional<ScrollMap>& scrolls,
                                      const std::vector<std::string>& entries);

// Writes each (path, CSS) pair in order, creating missing parent directories.
Status write_output_files(const std::vector<OutputCss>& outputs);

// Replaces earlier injected blocks in each HTML file by the new block before its last "</head>".
Status inject_critical_css(const std::filesystem::path& working_dir, const Regex& critical_pattern,
                           const std::vector<OutputCss>& outputs);

}  // namespace quorvane
