// The addon's one export, `start`: one mode text in, one run of the engine, `undefined` out.
// Engine errors are reported (the driver's failure report, a line on standard error, and a
// failing exit code for the process or worker), never thrown; only binding failures throw.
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

// Sets `process.exitCode` to 1 unless it already holds a non-zero code, so that a script whose
// build failed exits with failure (in a worker thread, `process` is the worker's own). Best
// effort: a failure here leaves the exit code as it was and no JS exception of its own pending.
void mark_failed_exit_code(napi_env env) {
  bool pending = false;
  if (napi_is_exception_pending(env, &pending) != napi_ok || pending) return;
  napi_value global = nullptr;
  napi_value process = nullptr;
  napi_value current = nullptr;
  napi_valuetype type = napi_undefined;
  bool keep = false;
  bool ok = napi_get_global(env, &global) == napi_ok &&
            napi_get_named_property(env, global, "process", &process) == napi_ok &&
            napi_typeof(env, process, &type) == napi_ok && type == napi_object &&
            napi_get_named_property(env, process, "exitCode", &current) == napi_ok &&
            napi_typeof(env, current, &type) == napi_ok;
  if (ok && type != napi_undefined && type != napi_null) {
    napi_value number = nullptr;
    double code = 0;
    ok = napi_coerce_to_number(env, current, &number) == napi_ok &&
         napi_get_value_double(env, number, &code) == napi_ok;
    keep = ok && code != 0 && code == code;  // a non-zero number, not NaN
  }
  if (ok && !keep) {
    napi_value one = nullptr;
    ok = napi_create_int32(env, 1, &one) == napi_ok && napi_set_named_property(env, process, "exitCode", one) == napi_ok;
  }
  if (napi_is_exception_pending(env, &pending) == napi_ok && pending) {
    napi_value ignored = nullptr;
    napi_get_and_clear_last_exception(env, &ignored);
  }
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
  if (!result) {
    write_to_descriptor(2, "Error: " + result.error().message() + "\n");
    mark_failed_exit_code(env);
  }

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
