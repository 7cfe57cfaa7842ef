// The engine's CSS library and browser-list resolver, implemented over lightningcss and
// browserslist in the calling Node environment. Used only on that environment's JS thread.
#pragma once

#include "infrastructure/css_optimizer/browser_resolver.hpp"
#include "infrastructure/css_optimizer/css_library.hpp"
#include "napi_binding.hpp"

namespace quorvane::binding {

// lightningcss.transform with minify on, error recovery off, no source map, no CSS modules,
// no dependency analysis and no unused symbols. transform parses, minifies and prints in one
// call and has a single `targets` option, so the browser targets reach the printer as well
// as the minifier: the printer then also writes syntax for those browsers (colour notation,
// prefixes), where printing without targets would write modern syntax only. Which stage failed is read from the kind of
// the library's error (its `data.type`): the minifier's and the printer's kinds are few and
// fixed, every other kind belongs to the parser.
class JsCssLibrary final : public CssLibrary {
 public:
  // `transform` is called with `self` as this; both must stay valid while the object is used.
  JsCssLibrary(napi_env env, napi_value self, napi_value transform) : env_(env), self_(self), transform_(transform) {}

  std::expected<std::string, CssLibraryError> minify(std::string_view css,
                                                      const BrowserTargets& targets) const override;

  // For a run of many sheets of the real lightningcss, Node worker threads are started with the
  // queue and minify the sheets as they are pushed; they end when the queue is destroyed, so
  // within the calling `start`. Every sheet they could not minify is minified again on this
  // thread when it is taken, so its error is the one this thread gives. A stand-in transform,
  // or a short run, gets the serial queue.
  std::unique_ptr<CssMinifyQueue> minify_queue(std::size_t count, const BrowserTargets& targets) const override;

 private:
  napi_env env_;
  napi_value self_;
  napi_value transform_;
};

// browserslist(query, { path: null }) with the lines combined into one query; each selected
// "name version" text is split at its first space.
class JsBrowserResolver final : public BrowserResolver {
 public:
  JsBrowserResolver(napi_env env, napi_value browserslist) : env_(env), browserslist_(browserslist) {}

  std::expected<std::vector<ResolvedBrowser>, std::string> resolve(
      std::span<const std::string> lines) const override;

 private:
  napi_env env_;
  napi_value browserslist_;
};

// The stage a lightningcss error kind belongs to.
CssStage css_stage_of_error_kind(std::string_view kind);

}  // namespace quorvane::binding
