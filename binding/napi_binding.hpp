// The thin layer between Node-API and the addon's exports: binding errors and their JS
// shape, string conversion, and the export registry that module initialisation reads.
#pragma once

#define NAPI_VERSION 9
#include <node_api.h>

#include <expected>
#include <string>
#include <string_view>

namespace quorvane::binding {

// A failure of the binding itself: the Node-API status and a reason text.
struct BindingError {
  int status;
  std::string reason;
};

template <class T>
using BindingResult = std::expected<T, BindingError>;

// "InvalidArg", "StringExpected", ... for the statuses 0 to 22; "Unknown" for any other.
std::string_view status_name(int status);

// Throws the error into JS: nothing when its status is PendingException (the pending
// exception reaches the caller), a pending exception again unchanged, otherwise an Error
// whose code is the status name and whose message is the reason.
void throw_binding_error(napi_env env, const BindingError& error);

// The value as UTF-8 text; a value that is not a string fails with StringExpected.
BindingResult<std::string> value_to_utf8(napi_env env, napi_value value);

// Creates one export's value when a module is initialised in an environment.
using RegisterCallback = BindingResult<napi_value> (*)(napi_env env);

// One export: its property name on the module's exports object and its register callback.
struct ExportRecord {
  std::string name;
  RegisterCallback create;
};

// Appends an export to the process-wide registry (under its write lock). Called by
// load-time constructors, before Node initialises the module.
void register_export(ExportRecord record);

}  // namespace quorvane::binding
