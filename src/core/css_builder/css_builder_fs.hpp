// Style-sheet steps that touch files: shared and critical section styles (file entries
// read as CSS), staging and writing output files, and injecting critical CSS into HTML files.
#pragma once

#include <atomic>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/output_css.hpp"
#include "core/css_generator/css_generator_base.hpp"
#include "core/engine_error.hpp"
#include "core/spell/spell.hpp"
#include "platform/files.hpp"
#include "platform/thread_pool.hpp"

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

// Style sheets of a build written to temporary files beside their targets while later sheets
// are still being made, so that their texts need not be held until the build writes; none is
// put in place here. A sheet whose directory does not exist yet is kept as text. The
// destructor removes every temporary that write_output_files did not take.
class EarlySheets {
 public:
  // Relative output paths are staged under the working directory.
  explicit EarlySheets(const std::filesystem::path& working_dir);
  ~EarlySheets();
  EarlySheets(const EarlySheets&) = delete;
  EarlySheets& operator=(const EarlySheets&) = delete;

  // Takes the next output's text over (its css is left empty) and stages it on a pool, a few
  // sheets at a time.
  void add(OutputCss& output);
  // Hands the sheets added and not yet given to the pool over; take waits only for those given.
  void flush();

  // Waits for the sheet added i-th: its staged file, moved out, or none when it was not staged.
  std::optional<IoResult<StagedFile>> take(std::size_t i);
  // The text of a sheet added i-th that was not staged (empty once staged); valid after take(i).
  const std::string& css(std::size_t i) const;
  std::size_t size() const { return slots_.size(); }

 private:
  struct Slot {
    std::atomic<bool> done{false};
    std::string path;
    std::string css;
    std::optional<IoResult<StagedFile>> staged;
  };
  void stage(Slot& slot);

  std::filesystem::path working_dir_;

  std::deque<Slot> slots_;  // a deque: a slot never moves while the pool fills it
  std::vector<Slot*> unsubmitted_;
  std::atomic<bool> stopped_{false};
  std::unique_ptr<ThreadPool> pool_;
};

// Whether a build of that many sheets stages them early (EarlySheets) on this machine.
bool stages_sheets_early(std::size_t count);

// Writes each (path, CSS) pair in order, creating missing parent directories; a relative path
// is written under the working directory and named as given in errors. With `early`, output i
// is the sheet added i-th to it (the outputs' own texts are then empty).
Status write_output_files(const std::filesystem::path& working_dir, const std::vector<OutputCss>& outputs,
                          EarlySheets* early = nullptr);

// Replaces earlier injected blocks in each HTML file by the new block before its last "</head>".
// A page keeps its owner, mode and links; one deleted meanwhile stays deleted (with a notice),
// one edited meanwhile is read again and injected again.
Status inject_critical_css(const std::filesystem::path& working_dir, const std::vector<OutputCss>& outputs);

}  // namespace quorvane
