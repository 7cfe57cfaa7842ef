// The npm libraries the engine's platform seam runs on (lightningcss and browserslist),
// loaded once per Node environment relative to the addon's own file.
#pragma once

#include <string>

#include "napi_binding.hpp"

namespace quorvane::binding {

// Handles to the loaded libraries, valid within the calling callback's handle scope.
struct JsLibraries {
  napi_value lightningcss;  // the module object, `this` of transform
  napi_value transform;     // lightningcss.transform
  napi_value browserslist;  // the browserslist function
  std::string lightningcss_path;  // where require found lightningcss, for worker threads; empty if unknown
};

// Loads the libraries on the environment's first call and keeps them in the environment's
// instance data, released when the environment is torn down. A require that throws leaves
// its exception pending (status PendingException).
BindingResult<JsLibraries> js_libraries(napi_env env);

}  // namespace quorvane::binding
