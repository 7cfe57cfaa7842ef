// The addon's one export, `start`: one mode text in, one run of the engine, `undefined` out.
// Engine errors are reported (the driver's failure report, then a line on standard error),
// never thrown; only failures of the binding itself become JS errors.
#include <exception>
#include <string>
#include <vector>

#include "driver/cli_platform.hpp"
#include "driver/run_cli.hpp"
#include "js_css_platform.hpp"
#include "js_libraries.hpp"
#include "napi_binding.hpp"
#include "platform/std_streams.hpp"

namespace quorvane::binding {
namespace {

napi_value start_callback(napi_env env, napi_callback_info info);

BindingResult<napi_value> create_start_function(napi_env env) {
  napi_value function = nullptr;
  const napi_status status = napi_create_function(env, "start", 5, start_callback, nullptr, &function);
  if (status != napi_ok) return std::unexpected(BindingError{status, "Failed to register function `start`"});
  return function;
}

// Runs once when the dynamic loader loads the addon, before Node initialises the module.
__attribute__((constructor)) void register_start_export() {
  register_export(ExportRecord{"start", create_start_function});
}

napi_value run_start(napi_env env, napi_callback_info info) {
  std::size_t argc = 1;
  napi_value argv[1] = {nullptr};
  napi_status status = napi_get_cb_info(env, info, &argc, argv, nullptr, nullptr);
  if (status != napi_ok) {
    throw_binding_error(env, {status, "Failed to initialize napi function call."});
    return nullptr;
  }

  auto mode = value_to_utf8(env, argv[0]);
  if (!mode) {
    throw_binding_error(env, mode.error());
    return nullptr;
  }

  auto libraries = js_libraries(env);
  if (!libraries) {
    throw_binding_error(env, libraries.error());
    return nullptr;
  }
  const JsBrowserResolver resolver(env, libraries->browserslist);
  const JsCssLibrary css_library(env, libraries->lightningcss, libraries->transform);
  ProcessCliPlatform platform(resolver, css_library);

  const std::vector<std::string> args = {std::string(), std::move(*mode)};
  const Status result = run_cli(args, platform);
  if (!result) write_to_descriptor(2, "Error: " + result.error().message() + "\n");

  napi_value undefined = nullptr;
  status = napi_get_undefined(env, &undefined);
  if (status != napi_ok) {
    throw_binding_error(env, {status, "Failed to create napi undefined value"});
    return nullptr;
  }
  return undefined;
}

// No C++ exception may cross into Node: anything unexpected becomes a JS error.
napi_value start_callback(napi_env env, napi_callback_info info) {
  try {
    return run_start(env, info);
  } catch (const std::exception& error) {
    throw_binding_error(env, {napi_generic_failure, error.what()});
  } catch (...) {
    throw_binding_error(env, {napi_generic_failure, "Unexpected failure in `start`"});
  }
  return nullptr;
}

}  // namespace
}  // namespace quorvane::binding
