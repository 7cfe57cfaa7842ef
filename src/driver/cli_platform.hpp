// What one run of the driver takes from its surroundings: standard output, the colour
// decision, a monotonic clock, the working directory, and the platform's browser-list
// resolver and CSS library.
#pragma once

#include <chrono>
#include <filesystem>

#include "core/engine_error.hpp"
#include "driver/output_stream.hpp"
#include "infrastructure/css_optimizer/browser_resolver.hpp"
#include "infrastructure/css_optimizer/css_library.hpp"

namespace quorvane {

class CliPlatform {
 public:
  virtual ~CliPlatform() = default;
  virtual OutputStream& standard_output() = 0;
  virtual bool colors_enabled() const = 0;
  virtual std::chrono::steady_clock::time_point now() const = 0;
  virtual Result<std::filesystem::path> current_dir() const = 0;
  virtual const BrowserResolver& browser_resolver() const = 0;
  virtual const CssLibrary& css_library() const = 0;
};

// The process itself: file descriptor 1, the process-wide colour rule, the steady clock and
// the current directory, with the resolver and library that the host provides (borrowed).
class ProcessCliPlatform final : public CliPlatform {
 public:
  ProcessCliPlatform(const BrowserResolver& resolver, const CssLibrary& library)
      : resolver_(resolver), library_(library) {}

  OutputStream& standard_output() override { return output_; }
  bool colors_enabled() const override;
  std::chrono::steady_clock::time_point now() const override { return std::chrono::steady_clock::now(); }
  Result<std::filesystem::path> current_dir() const override;
  const BrowserResolver& browser_resolver() const override { return resolver_; }
  const CssLibrary& css_library() const override { return library_; }

 private:
  DescriptorOutput output_{1};
  const BrowserResolver& resolver_;
  const CssLibrary& library_;
};

}  // namespace quorvane
