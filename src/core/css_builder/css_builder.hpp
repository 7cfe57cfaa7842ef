// One build (`CssBuilder`): phase A computes every style sheet from the projects' sources
// and sections, writing nothing; phase B writes outputs, the lock file and HTML injections.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/config/config_fs.hpp"
#include "core/config/config_paths.hpp"
#include "core/css_builder/css_builder_fs.hpp"
#include "core/css_builder/output_spells.hpp"
#include "core/css_builder/sheet_assembly.hpp"
#include "core/css_generator/css_generator_base.hpp"
#include "core/engine_error.hpp"
#include "core/parser/parser_fs.hpp"
#include "infrastructure/css_optimizer/css_optimizer.hpp"

namespace quorvane {

class CssBuilder {
 public:
  // Borrows the configuration, the working directory and the optimiser for one build.
  static Result<CssBuilder> create(const ConfigFs& config, const std::filesystem::path& working_dir,
                                   const CssOptimizer& optimizer);

  Status build() const;

 private:
  CssBuilder(ParserFs parser_fs, CssGenerator css_generator, const ConfigFs& config,
             const std::filesystem::path& current_dir)
      : parser_fs_(std::move(parser_fs)),
        css_generator_(std::move(css_generator)),
        config_(&config),
        current_dir_(&current_dir) {}

  // The outputs' spells; the identity of every input file read is added to `inputs_read`.
  // Per-file outputs take their spells from `memo`, which must outlive them. A walk that hands
  // many files over opens the optimiser's `queue` for many_sheets as it goes.
  Result<std::vector<OutputSpells>> collect_output_spells(std::vector<InputFileId>& inputs_read, SpellMemo& memo,
                                                          std::unique_ptr<OptimizeQueue>& queue) const;
  // The optimised sheets of several outputs, in order; each item's spells are released once its
  // sheet is made. With `early`, each sheet is handed to it once made (its text then lives there).
  // The optimiser's queue is opened here unless `queue` holds one already.
  Result<std::vector<OutputCss>> many_sheets(std::vector<OutputSpells>& items, EarlySheets* early,
                                             std::unique_ptr<OptimizeQueue>& queue) const;
  // The error of a failed project sheet, naming the class token and its first file when the
  // optimiser's place in the sheet lies in a spell's rule.
  EngineError with_token_origin(SheetError failed, std::size_t project,
                                const std::function<std::string(std::size_t)>& token_at) const;
  // The section's custom-property blocks followed by its styles, optimised; nothing when that
  // text is empty. A non-empty text that optimises to nothing still gives a (empty) result.
  Result<std::optional<std::string>> section_css(const std::optional<std::vector<ConfigFsCssCustomProperties>>& blocks,
                                  const std::optional<std::vector<std::string>>& styles) const;

  ParserFs parser_fs_;
  CssGenerator css_generator_;
  const ConfigFs* config_;
  const std::filesystem::path* current_dir_;
};

}  // namespace quorvane
