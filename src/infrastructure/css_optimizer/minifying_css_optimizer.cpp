// Building the run's optimiser from .browserslistrc, and optimising one sheet.
// Each call parses, minifies and prints its own sheet; nothing is kept between calls.
#include "infrastructure/css_optimizer/minifying_css_optimizer.hpp"

#include "buffer/message_buffer.hpp"
#include "platform/environment.hpp"
#include "platform/files.hpp"
#include "platform/phase_timer.hpp"

namespace quorvane {
namespace {

// Used by both optimize_locating and LibraryQueue::take, so a sheet fails with the same text
// whichever way it was handed over. Only the stage and the description go in; the error's location
// is left out, and optimize_locating hands it on separately.
EngineError stage_error(const CssLibraryError& error) {
  std::string_view prefix;
  switch (error.stage) {
    case CssStage::Parse: prefix = "Failed to parse CSS: "; break;
    case CssStage::Minify: prefix = "Failed to minify CSS: "; break;
    case CssStage::Print: prefix = "Failed to generate CSS: "; break;
  }
  std::string text(prefix);
  text += error.text;
  return EngineError::invalid_input(std::move(text));
}

}  // namespace

Result<MinifyingCssOptimizer> MinifyingCssOptimizer::create(const std::filesystem::path& current_dir,
                                                            const BrowserResolver& resolver,
                                                            const CssLibrary& library) {
  const std::filesystem::path file = current_dir / ".browserslistrc";

  // A dangling link counts as missing here, since path_exists follows links; the write then
  // creates the file the link points to.
  if (!path_exists(file)) {
    if (!write_file_atomic(file, "defaults")) {
      return fail(EngineError::invalid_input("Failed to create '.browserslistrc' with defaults"));
    }
    add_message("Created missing '.browserslistrc' file with 'defaults'");
  }

  // Only for the resolver's own configuration look-ups; the engine never reads it back.
  set_environment_variable("BROWSERSLIST_CONFIG", file.native());

  // A file just created is read back like an existing one, so both cases reach the resolver by the
  // same path.
  const auto text = read_file_utf8(file);
  if (!text) return fail(EngineError::invalid_input("Failed to read '.browserslistrc' file"));

  const std::vector<std::string> lines = split_browserslist_lines(*text);
  auto browsers = resolver.resolve(lines);
  if (!browsers) return fail(EngineError::invalid_input("Failed to parse browserslist: " + browsers.error()));

  return MinifyingCssOptimizer(condense_browser_targets(*browsers), library);
}

Result<std::string> MinifyingCssOptimizer::optimize(std::string_view css) const {
  std::optional<CssLocation> location;
  return optimize_locating(css, location);
}

Result<std::string> MinifyingCssOptimizer::optimize_locating(std::string_view css,
                                                             std::optional<CssLocation>& location) const {
  QV_PHASE(Minify);
  auto printed = library_->minify(css, targets_);
  // Cleared before the success return, so a place left over from an earlier sheet does not outlive
  // a good one.
  location.reset();
  if (printed) return std::move(*printed);
  location = printed.error().location;
  return fail(stage_error(printed.error()));
}

namespace {

// Adapts the library's queue to OptimizeQueue: order and any threading stay with the wrapped
// queue, and only errors are converted, when their result is taken. Owning that queue means
// destroying this one also ends its outstanding work.
class LibraryQueue final : public OptimizeQueue {
 public:
  explicit LibraryQueue(std::unique_ptr<CssMinifyQueue> queue) : queue_(std::move(queue)) {}
  void push(std::string_view css) override { queue_->push(css); }
  Result<std::string> take() override {
    auto printed = queue_->take();
    if (printed) return std::move(*printed);
    return fail(stage_error(printed.error()));
  }

 private:
  std::unique_ptr<CssMinifyQueue> queue_;
};

}  // namespace

// CssLibrary's default minify_queue keeps pointers to the library and to targets_, so this
// optimiser must stay alive and unmoved until the queue is gone.
std::unique_ptr<OptimizeQueue> MinifyingCssOptimizer::optimize_queue(std::size_t count) const {
  return std::make_unique<LibraryQueue>(library_->minify_queue(count, targets_));
}

}  // namespace quorvane
