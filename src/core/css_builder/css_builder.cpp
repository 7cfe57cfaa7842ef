// Build orchestration. Nothing is written until every CSS text has been computed, so a
// CSS error anywhere leaves outputs, the lock file and HTML files untouched.
#include "core/css_builder/css_builder.hpp"

#include <unordered_set>

#include "buffer/message_buffer.hpp"
#include "core/config/lock_file.hpp"
#include "core/css_builder/css_builder_base.hpp"
#include "core/css_builder/css_builder_fs.hpp"
#include "core/spell/spell.hpp"
#include "platform/files.hpp"

namespace quorvane {
namespace fs = std::filesystem;

Result<CssBuilder> CssBuilder::create(const ConfigFs& config, const fs::path& working_dir,
                                      const CssOptimizer& optimizer) {
  auto generator = CssGenerator::create(optimizer, config.variables, config.custom_animations);
  if (!generator) return fail(std::move(generator.error()));
  ParserFs parser_fs{working_dir, Parser::create()};
  auto critical = Regex::compile(CRITICAL_CSS_PATTERN);
  if (!critical) return fail(EngineError::regex(std::move(critical.error())));
  return CssBuilder(std::move(parser_fs), std::move(*generator), config, working_dir, std::move(*critical));
}

Result<std::vector<OutputSpells>> CssBuilder::collect_output_spells() const {
  std::vector<OutputSpells> outputs;
  for (const ConfigFsProject& project : config_->projects) {
    const fs::path output_dir = *current_dir_ / fs::path(project.output_dir_path.value_or(std::string(DEFAULT_OUTPUT_DIR)));
    if (!project.single_output_file_name) {
      auto files = collect_classes_per_file(parser_fs_, project.input_paths, output_dir);
      if (!files) return fail(std::move(files.error()));
      for (FileClasses& file : *files) {
        auto spells = spells_from_classes(std::move(file.classes), config_->shared_spells, config_->scrolls);
        if (!spells) return fail(std::move(spells.error()));
        outputs.push_back(OutputSpells{file.output_path.string(), std::move(*spells)});
      }
      continue;
    }
    auto tokens = collect_project_classes(parser_fs_, project.input_paths);
    if (!tokens) return fail(std::move(tokens.error()));
    const fs::path output_path = output_dir / *project.single_output_file_name;
    auto spells = spells_from_classes(std::move(*tokens), config_->shared_spells, config_->scrolls);
    if (!spells) return fail(std::move(spells.error()));
    outputs.push_back(OutputSpells{output_path.string(), std::move(*spells)});
  }
  return outputs;
}

Result<std::optional<std::string>> CssBuilder::section_css(const std::optional<std::vector<ConfigFsCssCustomProperties>>& blocks,
                                            const std::optional<std::vector<std::string>>& styles) const {
  std::string css;
  if (auto properties = custom_properties_css(blocks)) css += *properties;
  if (styles) {
    auto styled = style_section_css(css_generator_, config_->scrolls, *styles);
    if (!styled) return fail(std::move(styled.error()));
    css += *styled;
  }
  if (css.empty()) return std::nullopt;
  auto optimized = css_generator_.optimizer().optimize(css);
  if (!optimized) return fail(std::move(optimized.error()));
  return std::optional<std::string>(std::move(*optimized));
}

Status CssBuilder::build() const {
  // Phase A: every text is computed before anything is written.
  auto output_spells = collect_output_spells();
  if (!output_spells) return fail(std::move(output_spells.error()));

  std::vector<OutputCss> project_outputs;
  project_outputs.reserve(output_spells->size());
  for (const OutputSpells& item : *output_spells) {
    auto css = build_output_css(css_generator_, item);
    if (!css) return fail(std::move(css.error()));
    project_outputs.push_back(std::move(*css));
  }

  std::optional<std::vector<OutputCss>> shared_outputs;
  if (config_->shared) {
    shared_outputs.emplace();
    for (const ConfigFsShared& section : *config_->shared) {
      if (section.output_path.empty()) {
        add_message("Output path is empty. Skipping.");
        continue;
      }
      auto css = section_css(section.css_custom_properties, section.styles);
      if (!css) return fail(std::move(css.error()));
      if (*css) shared_outputs->push_back(OutputCss{section.output_path, std::move(**css)});
    }
  }

  std::optional<std::vector<OutputCss>> critical_outputs;
  if (config_->critical) {
    critical_outputs.emplace();
    for (const ConfigFsCritical& section : *config_->critical) {
      if (section.file_to_inline_paths.empty()) {
        add_message("No file paths provided for inlining. Skipping.");
        continue;
      }
      auto css = section_css(section.css_custom_properties, section.styles);
      if (!css) return fail(std::move(css.error()));
      if (!*css) continue;
      for (const std::string& html : section.file_to_inline_paths) critical_outputs->push_back(OutputCss{html, **css});
    }
  }

  // Phase B: the writes, in order; the first failure stops the rest.
  if (auto written = write_output_files(project_outputs); !written) return written;
  if (shared_outputs) {
    if (auto written = write_output_files(*shared_outputs); !written) return written;
  }
  if (config_->lock.value_or(false)) {
    std::vector<OutputCss> all = project_outputs;
    if (shared_outputs) all.insert(all.end(), shared_outputs->begin(), shared_outputs->end());
    if (auto locked = update_lock_file(*current_dir_, all, lock_output_dirs(*current_dir_, *config_)); !locked) return locked;
  }
  if (critical_outputs) {
    if (auto injected = inject_critical_css(*current_dir_, critical_css_regex_, *critical_outputs); !injected) {
      return injected;
    }
  }
  return {};
}

}  // namespace quorvane
