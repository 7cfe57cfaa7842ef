// Loading lightningcss and browserslist through a require function made for the addon's
// file, so the libraries are found next to the package whatever the host's own require is.
#include "js_libraries.hpp"
#include "platform/phase_timer.hpp"

#include <array>

namespace quorvane::binding {
namespace {

// What an environment keeps between calls. A napi_value dies with its handle scope, so the three
// values are held by references, while the path is a plain string. The null defaults let
// release_refs handle an object whose references were only partly created.
struct LibraryRefs {
  napi_ref lightningcss = nullptr;
  napi_ref transform = nullptr;
  napi_ref browserslist = nullptr;
  std::string lightningcss_path;
};

// Serves both as the finalizer given to napi_set_instance_data and as the cleanup on js_libraries'
// error returns, so it skips references still null. It frees the struct itself, so `data` must not
// be used afterwards.
void release_refs(napi_env env, void* data, void* /*hint*/) {
  auto* refs = static_cast<LibraryRefs*>(data);
  for (napi_ref ref : {refs->lightningcss, refs->transform, refs->browserslist}) {
    if (ref != nullptr) napi_delete_reference(env, ref);
  }
  delete refs;
}

// A pending JS exception takes precedence over `status`, so that throw_binding_error leaves it in
// place and JS sees the original error, for example one thrown by require. A napi_ok status
// arrives here when a call succeeded but gave a null result; it becomes GenericFailure so the
// error never carries "Ok".
BindingError failure(napi_env env, napi_status status, std::string reason) {
  bool pending = false;
  if (napi_is_exception_pending(env, &pending) == napi_ok && pending) {
    return BindingError{napi_pending_exception, std::move(reason)};
  }
  return BindingError{status == napi_ok ? napi_generic_failure : status, std::move(reason)};
}

// A missing property is no failure here: it comes back as the JS value undefined. Callers that
// need a certain type must check it, as function_property does.
BindingResult<napi_value> property(napi_env env, napi_value object, const char* name) {
  napi_value value = nullptr;
  const napi_status status = napi_get_named_property(env, object, name, &value);
  if (status != napi_ok) return std::unexpected(failure(env, status, std::string("Failed to read ") + name));
  return value;
}

BindingResult<napi_value> function_property(napi_env env, napi_value object, const char* name) {
  auto value = property(env, object, name);
  if (!value) return value;
  napi_valuetype type = napi_undefined;
  if (napi_typeof(env, *value, &type) != napi_ok || type != napi_function) {
    return std::unexpected(BindingError{napi_function_expected, std::string(name) + " is not a function"});
  }
  return value;
}

// Passes exactly one argument; `what` serves the error text only.
BindingResult<napi_value> call(napi_env env, napi_value self, napi_value function, napi_value argument,
                               const char* what) {
  napi_value result = nullptr;
  const napi_status status = napi_call_function(env, self, function, 1, &argument, &result);
  if (status != napi_ok) return std::unexpected(failure(env, status, std::string("Failed to call ") + what));
  return result;
}

BindingResult<napi_value> text(napi_env env, const char* value) {
  napi_value result = nullptr;
  const napi_status status = napi_create_string_utf8(env, value, NAPI_AUTO_LENGTH, &result);
  if (status != napi_ok) return std::unexpected(failure(env, status, "Failed to create a string"));
  return result;
}

// require.resolve(name), or empty: worker threads are then not used, so a failure is no error.
std::string resolved_path(napi_env env, napi_value require, napi_value name) {
  // Stays empty unless every step below succeeds, including the conversion, which fails for a
  // result that is not a string.
  std::string path;
  napi_value resolve = nullptr;
  napi_valuetype type = napi_undefined;
  if (napi_get_named_property(env, require, "resolve", &resolve) == napi_ok &&
      napi_typeof(env, resolve, &type) == napi_ok && type == napi_function) {
    napi_value resolved = nullptr;
    if (napi_call_function(env, require, resolve, 1, &name, &resolved) == napi_ok) {
      if (auto text = value_to_utf8(env, resolved)) path = std::move(*text);
    }
  }
  // A resolve that threw leaves its exception pending. Without clearing it, the exception would
  // surface in JS although the load succeeded, and later Node-API calls would fail.
  bool pending = false;
  if (napi_is_exception_pending(env, &pending) == napi_ok && pending) {
    napi_value ignored = nullptr;
    napi_get_and_clear_last_exception(env, &ignored);
  }
  return path;
}

// Needs no require from the caller: the global process object gives the built-in module "module",
// whose createRequire, given the addon's own file name, makes the require used for both libraries.
// The first failing step ends the load. The returned handles belong to the current handle scope;
// js_libraries makes them last.
BindingResult<JsLibraries> load(napi_env env) {
  QV_PHASE(Libraries);
  napi_value global = nullptr;
  napi_status status = napi_get_global(env, &global);
  if (status != napi_ok) return std::unexpected(failure(env, status, "Failed to get the global object"));
  auto process = property(env, global, "process");
  if (!process) return std::unexpected(process.error());
  auto get_builtin = function_property(env, *process, "getBuiltinModule");
  if (!get_builtin) {
    // Only the reason is replaced. If reading the property threw, the status is still
    // PendingException and JS gets that exception instead of this text.
    return std::unexpected(BindingError{get_builtin.error().status,
                                        "process.getBuiltinModule is not available (Node.js 20.16 or later is needed)"});
  }
  auto module_name = text(env, "module");
  if (!module_name) return std::unexpected(module_name.error());
  auto module = call(env, *process, *get_builtin, *module_name, "process.getBuiltinModule");
  if (!module) return std::unexpected(module.error());
  auto create_require = function_property(env, *module, "createRequire");
  if (!create_require) return std::unexpected(create_require.error());

  // Node-API gives the name as a file URL, which createRequire accepts as it is.
  const char* file_name = nullptr;
  status = node_api_get_module_file_name(env, &file_name);
  if (status != napi_ok || file_name == nullptr) {
    return std::unexpected(failure(env, status, "Failed to get the addon's file name"));
  }
  auto file = text(env, file_name);
  if (!file) return std::unexpected(file.error());
  auto require = call(env, *module, *create_require, *file, "createRequire");
  if (!require) return std::unexpected(require.error());

  napi_value undefined = nullptr;
  napi_get_undefined(env, &undefined);
  auto css_name = text(env, "lightningcss");
  if (!css_name) return std::unexpected(css_name.error());
  auto lightningcss = call(env, undefined, *require, *css_name, "require('lightningcss')");
  if (!lightningcss) return std::unexpected(lightningcss.error());
  auto transform = function_property(env, *lightningcss, "transform");
  if (!transform) return std::unexpected(transform.error());
  auto list_name = text(env, "browserslist");
  if (!list_name) return std::unexpected(list_name.error());
  auto browserslist = call(env, undefined, *require, *list_name, "require('browserslist')");
  if (!browserslist) return std::unexpected(browserslist.error());
  // Checked directly because the module value itself must be the function, not a property of it.
  napi_valuetype type = napi_undefined;
  if (napi_typeof(env, *browserslist, &type) != napi_ok || type != napi_function) {
    return std::unexpected(BindingError{napi_function_expected, "browserslist is not a function"});
  }
  return JsLibraries{*lightningcss, *transform, *browserslist, resolved_path(env, *require, *css_name)};
}

}  // namespace

// The instance data decides the path: while it is null the libraries are loaded and stored,
// afterwards the stored references are turned into new handles for the current scope. Each
// environment, such as a worker thread's, has its own instance data and so its own load. A failed
// load stores nothing, so the next call tries again.
BindingResult<JsLibraries> js_libraries(napi_env env) {
  void* data = nullptr;
  napi_status status = napi_get_instance_data(env, &data);
  if (status != napi_ok) return std::unexpected(failure(env, status, "Failed to read the addon's instance data"));

  if (data != nullptr) {
    // The cast relies on LibraryRefs being the only type ever stored as instance data. An
    // environment has one such slot per addon, so other state would have to go into this struct.
    const auto* refs = static_cast<const LibraryRefs*>(data);
    JsLibraries libraries{};
    libraries.lightningcss_path = refs->lightningcss_path;
    const std::array<std::pair<napi_ref, napi_value*>, 3> slots = {{
        {refs->lightningcss, &libraries.lightningcss},
        {refs->transform, &libraries.transform},
        {refs->browserslist, &libraries.browserslist},
    }};
    for (const auto& [ref, slot] : slots) {
      status = napi_get_reference_value(env, ref, slot);
      // Node-API reports a collected value as napi_ok with a null handle, hence the second test.
      if (status != napi_ok || *slot == nullptr) {
        return std::unexpected(failure(env, status, "Failed to reach the loaded CSS libraries"));
      }
    }
    return libraries;
  }

  auto libraries = load(env);
  if (!libraries) return libraries;

  // Owned by this function until napi_set_instance_data succeeds; the error returns below
  // therefore call release_refs themselves.
  auto* refs = new LibraryRefs;
  refs->lightningcss_path = libraries->lightningcss_path;
  const std::array<std::pair<napi_value, napi_ref*>, 3> slots = {{
      {libraries->lightningcss, &refs->lightningcss},
      {libraries->transform, &refs->transform},
      {libraries->browserslist, &refs->browserslist},
  }};
  for (const auto& [value, slot] : slots) {
    // The initial count of 1 makes the reference strong, so the value cannot be collected while it
    // is stored. If the second creation fails, release_refs deletes the first reference and skips
    // the third, still null.
    status = napi_create_reference(env, value, 1, slot);
    if (status != napi_ok) {
      release_refs(env, refs, nullptr);
      return std::unexpected(failure(env, status, "Failed to keep the loaded CSS libraries"));
    }
  }
  status = napi_set_instance_data(env, refs, release_refs, nullptr);
  if (status != napi_ok) {
    release_refs(env, refs, nullptr);
    return std::unexpected(failure(env, status, "Failed to keep the loaded CSS libraries"));
  }
  return libraries;
}

}  // namespace quorvane::binding
