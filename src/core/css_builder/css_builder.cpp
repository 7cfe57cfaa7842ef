// Build orchestration. Nothing is put in place until every CSS text has been computed, so a
// CSS error anywhere leaves outputs, the lock file and HTML files untouched (sheets staged
// early are temporaries, removed again).
#include "core/css_builder/css_builder.hpp"

#include <deque>
#include <memory>
#include <unordered_set>

#include "buffer/message_buffer.hpp"
#include "core/config/lock_file.hpp"
#include "core/css_builder/css_builder_base.hpp"
#include "core/css_builder/css_builder_fs.hpp"
#include "core/css_builder/output_clash.hpp"
#include "core/css_builder/sheet_assembly.hpp"
#include "core/css_builder/token_origin.hpp"
#include "core/css_generator/class_selector.hpp"
#include "core/spell/spell.hpp"
#include "platform/files.hpp"

namespace quorvane {
namespace fs = std::filesystem;

Result<CssBuilder> CssBuilder::create(const ConfigFs& config, const fs::path& working_dir,
                                      const CssOptimizer& optimizer) {
  auto generator = CssGenerator::create(optimizer, config.variables, config.custom_animations);
  if (!generator) return fail(std::move(generator.error()));
  ParserFs parser_fs{working_dir, Parser::create()};
  return CssBuilder(std::move(parser_fs), std::move(*generator), config, working_dir);
}

Result<std::vector<OutputSpells>> CssBuilder::collect_output_spells(std::vector<InputFileId>& inputs_read,
                                                                    SpellMemo& memo,
                                                                    std::unique_ptr<OptimizeQueue>& queue) const {
  // Once a walk has handed this many files over, the build has many sheets to minify: the
  // optimiser's queue is opened while the walk goes on, so its workers get ready meanwhile.
  constexpr std::size_t EARLY_QUEUE_SHEETS = 256;
  std::vector<OutputSpells> outputs;
  for (std::size_t index = 0; index < config_->projects.size(); ++index) {
    const ConfigFsProject& project = config_->projects[index];
    const fs::path output_dir = *current_dir_ / fs::path(project.output_dir_path.value_or(std::string(DEFAULT_OUTPUT_DIR)));
    if (!project.single_output_file_name) {
      // Each file's tokens become spells as the walk hands them over; an error of the walk still
      // wins over a spell that failed in an earlier file, as when the walk came first.
      std::optional<EngineError> failed;
      auto walked = collect_classes_per_file(parser_fs_, project.input_paths, output_dir, [&](FileClasses file) {
        if (failed) return;
        auto spells = spells_from_classes(std::move(file.classes), config_->shared_spells, config_->scrolls, memo);
        if (!spells) {
          failed = std::move(spells.error());
          return;
        }
        outputs.push_back(OutputSpells{file.output_path.string(), {}, index, std::move(*spells)});
        if (!queue && outputs.size() == EARLY_QUEUE_SHEETS) queue = css_generator_.optimizer().optimize_queue(outputs.size());
      }, &inputs_read);
      if (!walked) return fail(std::move(walked.error()));
      if (failed) return fail(std::move(*failed));
      continue;
    }
    auto tokens = collect_project_classes(parser_fs_, project.input_paths, &inputs_read);
    if (!tokens) return fail(std::move(tokens.error()));
    const fs::path output_path = output_dir / *project.single_output_file_name;
    auto spells = spells_from_classes(std::move(*tokens), config_->shared_spells, config_->scrolls);
    if (!spells) return fail(std::move(spells.error()));
    outputs.push_back(OutputSpells{output_path.string(), std::move(*spells), index});
  }
  return outputs;
}

Result<std::vector<OutputCss>> CssBuilder::many_sheets(std::vector<OutputSpells>& items, EarlySheets* early,
                                                       std::unique_ptr<OptimizeQueue>& queue) const {
  // A spell's CSS is generated once and reused in every sheet that has it. Sheets are made a
  // bounded distance ahead and handed to the optimiser's queue, which may work on them while
  // later ones are made; then each sheet, in order, queues the notices its generation raised
  // and takes its result, so notices and the first error come as they would one sheet after
  // the other, and only the window's sheets are held at once.
  struct Pending {
    std::vector<const SpellCss*> parts;
    std::optional<std::string> text;  // the optimiser text, pushed to the queue
    std::size_t notices = 0;
  };
  constexpr std::size_t WINDOW = 256;  // sheets made ahead of the one being finished, at most
  constexpr std::size_t FINISH = 32;   // sheets finished before more are made
  if (!queue) queue = css_generator_.optimizer().optimize_queue(items.size());
  SpellCssCache cache;
  std::deque<Pending> pending;
  std::optional<EngineError> stopped;
  std::size_t stopped_notices = 0;
  std::size_t made = 0;      // sheets made so far
  std::size_t finished = 0;  // sheets finished so far
  std::vector<OutputCss> outputs;
  outputs.reserve(items.size());

  const auto make = [&](OutputSpells& item) {
    const std::size_t before = space_notices_raised();
    auto parts = item.spells.empty() ? cached_parts(css_generator_, item.memo_spells, cache)
                                     : cached_parts(css_generator_, item.spells, cache);
    const std::size_t notices = space_notices_raised() - before;
    if (!parts) {
      stopped = std::move(parts.error());
      stopped_notices = notices;
      return;
    }
    Pending next{std::move(*parts), std::nullopt, notices};
    // The cache holds what the sheet needs from here on, its tokens included.
    std::vector<Spell>().swap(item.spells);
    std::vector<const Spell*>().swap(item.memo_spells);
    auto text = optimizer_text(next.parts, SheetOptions{});
    if (!text) {
      stopped = std::move(text.error());
      stopped_notices = notices;
      return;
    }
    next.text = std::move(*text);
    pending.push_back(std::move(next));
    if (pending.back().text) queue->push(*pending.back().text);
  };

  while (true) {
    {
      const SpaceNoticeDeferral deferral;
      while (!stopped && made < items.size() && made - finished < WINDOW) {
        make(items[made]);
        if (!stopped) ++made;
      }
    }
    if (pending.empty()) break;
    const bool last = stopped || made == items.size();
    for (std::size_t n = 0; !pending.empty() && (last || n < FINISH); ++n) {
      Pending& sheet = pending.front();
      const std::size_t i = finished;
      queue_space_notices(sheet.notices);
      std::optional<std::string> done;
      if (sheet.text) done = finished_sheet(sheet.parts, SheetOptions{}, queue->take());
      if (!done) {
        auto joined = optimize_joined(css_generator_, sheet.parts);
        if (!joined) {
          return fail(with_token_origin(std::move(joined.error()), items[i].project,
                                        [&](std::size_t at) { return sheet.parts[at]->token; }));
        }
        done = std::move(*joined);
      }
      outputs.push_back(OutputCss{items[i].output_path, std::move(*done)});
      if (early != nullptr) early->add(outputs.back());
      pending.pop_front();
      ++finished;
    }
  }
  if (stopped) {
    queue_space_notices(stopped_notices);
    return fail(std::move(*stopped));
  }
  if (early != nullptr) early->flush();
  return outputs;
}

EngineError CssBuilder::with_token_origin(SheetError failed, std::size_t project,
                                          const std::function<std::string(std::size_t)>& token_at) const {
  // Only the optimiser's errors point into the sheet; the text keeps its words and gains the token.
  if (!failed.spell || failed.error.kind() != ErrorKind::InvalidInput) return std::move(failed.error);
  const std::string token = token_at(*failed.spell);
  const auto file = first_file_with_token(parser_fs_, config_->projects[project].input_paths, token);
  return EngineError::invalid_input(failed.error.detail() + token_origin_suffix(token, file));
}

Result<std::optional<std::string>> CssBuilder::section_css(const std::optional<std::vector<ConfigFsCssCustomProperties>>& blocks,
                                            const std::optional<std::vector<std::string>>& styles) const {
  std::string css;
  if (auto properties = custom_properties_css(blocks)) css += *properties;
  if (styles) {
    auto styled = style_section_css(css_generator_, config_->scrolls, *styles, *current_dir_);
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
  std::vector<InputFileId> inputs_read;
  SpellMemo memo;  // per-file outputs share most of their tokens; their sheets point into it
  // The optimiser's queue of the per-file sheets; it ends its work when the build returns.
  std::unique_ptr<OptimizeQueue> queue;
  auto output_spells = collect_output_spells(inputs_read, memo, queue);
  if (!output_spells) return fail(std::move(output_spells.error()));

  std::vector<OutputCss> project_outputs;
  project_outputs.reserve(output_spells->size());
  // Many sheets are staged beside their targets as they are made, and put in place in phase B.
  std::optional<EarlySheets> early;
  if (output_spells->size() > 1 && stages_sheets_early(output_spells->size())) early.emplace(*current_dir_);
  if (output_spells->size() > 1) {
    auto sheets = many_sheets(*output_spells, early ? &*early : nullptr, queue);
    queue.reset();  // the workers end here, not after the writes
    if (!sheets) return fail(std::move(sheets.error()));
    project_outputs = std::move(*sheets);
  } else {
    for (OutputSpells& item : *output_spells) {
      for (const Spell* spell : item.memo_spells) item.spells.push_back(*spell);
      auto css = assemble_sheet(css_generator_, item.spells, nullptr);
      if (!css) {
        return fail(with_token_origin(std::move(css.error()), item.project,
                                      [&](std::size_t at) { return token_of_spell(item.spells[at]); }));
      }
      project_outputs.push_back(OutputCss{item.output_path, std::move(*css)});
    }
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

  const std::span<const OutputCss> shared_list = shared_outputs ? *shared_outputs : std::span<const OutputCss>{};
  if (auto clash = check_output_clashes(*current_dir_, *config_, project_outputs, shared_list, inputs_read); !clash) {
    return clash;
  }

  // Phase B: the writes, in order; the first failure stops the rest.
  if (auto written = write_output_files(*current_dir_, project_outputs, early ? &*early : nullptr); !written) {
    return written;
  }
  if (shared_outputs) {
    if (auto written = write_output_files(*current_dir_, *shared_outputs); !written) return written;
  }
  if (config_->lock.value_or(false)) {
    std::vector<OutputCss> all = project_outputs;
    if (shared_outputs) all.insert(all.end(), shared_outputs->begin(), shared_outputs->end());
    if (auto locked = update_lock_file(*current_dir_, all, *config_); !locked) return locked;
  }
  if (critical_outputs) {
    if (auto injected = inject_critical_css(*current_dir_, *critical_outputs); !injected) {
      return injected;
    }
  }
  return {};
}

}  // namespace quorvane
