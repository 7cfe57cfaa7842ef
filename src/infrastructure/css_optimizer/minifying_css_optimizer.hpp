// The engine's CSS optimiser: the browser targets of the working directory's
// .browserslistrc, and optimize over the platform's CSS library.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/engine_error.hpp"
#include "infrastructure/css_optimizer/browser_resolver.hpp"
#include "infrastructure/css_optimizer/browser_targets.hpp"
#include "infrastructure/css_optimizer/css_library.hpp"
#include "infrastructure/css_optimizer/css_optimizer.hpp"

namespace quorvane {

class MinifyingCssOptimizer final : public CssOptimizer {
 public:
  // Makes sure <current_dir>/.browserslistrc exists (creating it with "defaults" and
  // adding a notice), points BROWSERSLIST_CONFIG at it, resolves its lines and keeps the
  // lowest version of each browser family. Errors are InvalidInput.
  static Result<MinifyingCssOptimizer> create(const std::filesystem::path& current_dir,
                                              const BrowserResolver& resolver, const CssLibrary& library);

  // The library is borrowed and must outlive the optimiser.
  MinifyingCssOptimizer(BrowserTargets targets, const CssLibrary& library)
      : targets_(targets), library_(&library) {}

  // Parse, minify for the targets, print minified; each failing stage has its own
  // InvalidInput text.
  Result<std::string> optimize(std::string_view css) const override;
  Result<std::string> optimize_locating(std::string_view css, std::optional<CssLocation>& location) const override;
  // The library's queue, its errors given the stage's prefix.
  std::unique_ptr<OptimizeQueue> optimize_queue(std::size_t count) const override;

  const BrowserTargets& targets() const { return targets_; }

 private:
  BrowserTargets targets_;
  const CssLibrary* library_;
};

}  // namespace quorvane
