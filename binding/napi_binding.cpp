// The export registry and the module's entry point: every environment that loads the addon
// gets each registered export created on its exports object.
#include "napi_binding.hpp"

#include <array>
#include <exception>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace quorvane::binding {
namespace {

// Indexed by the numeric napi_status, so the order must follow that enum: napi_pending_exception
// is 10 and gives "PendingException". JS sees these texts as the error's code.
constexpr std::array<std::string_view, 23> STATUS_NAMES = {
    "Ok",
    "InvalidArg",
    "ObjectExpected",
    "StringExpected",
    "NameExpected",
    "FunctionExpected",
    "NumberExpected",
    "BooleanExpected",
    "ArrayExpected",
    "GenericFailure",
    "PendingException",
    "Cancelled",
    "EscapeCalledTwice",
    "HandleScopeMismatch",
    "CallbackScopeMismatch",
    "QueueFull",
    "Closing",
    "BigintExpected",
    "DateExpected",
    "ArrayBufferExpected",
    "DetachableArraybufferExpected",
    "WouldDeadlock",
    "NoExternalBuffersAllowed",
};

// Registration takes the lock exclusively and module initialisation takes it shared, so
// environments on several threads can initialise at once.
struct ExportRegistry {
  std::shared_mutex lock;
  std::vector<ExportRecord> records;
};

// The function-local static is built on first use, which matters because load-time constructors
// may register exports before this file's own globals would be initialised.
ExportRegistry& registry() {
  static ExportRegistry instance;
  return instance;
}

std::string_view type_name(napi_env env, napi_value value) {
  napi_valuetype type = napi_undefined;
  if (napi_typeof(env, value, &type) != napi_ok) return "unknown";
  switch (type) {
    case napi_undefined: return "undefined";
    case napi_null: return "null";
    case napi_boolean: return "boolean";
    case napi_number: return "number";
    case napi_string: return "string";
    case napi_symbol: return "symbol";
    case napi_object: return "object";
    case napi_function: return "function";
    case napi_external: return "external";
    case napi_bigint: return "bigint";
  }
  return "unknown";
}

// Stops at the first export that fails and returns null with an exception thrown; exports set
// before it stay on the object.
napi_value initialize_exports(napi_env env, napi_value exports) {
  // Held while the create callbacks run, so a callback must not call register_export: it would
  // wait for the lock its own thread holds.
  std::shared_lock guard(registry().lock);
  for (const ExportRecord& record : registry().records) {
    auto value = record.create(env);
    if (!value) {
      throw_binding_error(env, value.error());
      return nullptr;
    }
    const napi_status status = napi_set_named_property(env, exports, record.name.c_str(), *value);
    if (status != napi_ok) {
      throw_binding_error(env, {status, "Failed to set export `" + record.name + "`"});
      return nullptr;
    }
  }
  return exports;
}

}  // namespace

// Negative values are rejected before the cast to an unsigned index; 22 is the last valid one and
// 23 gives "Unknown".
std::string_view status_name(int status) {
  if (status >= 0 && status < static_cast<int>(STATUS_NAMES.size())) return STATUS_NAMES[static_cast<std::size_t>(status)];
  return "Unknown";
}

void throw_binding_error(napi_env env, const BindingError& error) {
  if (error.status == napi_pending_exception) return;
  bool pending = false;
  // With an exception already pending, creating a new error would fail, so the pending one is kept
  // and `error.reason` is dropped.
  if (napi_is_exception_pending(env, &pending) == napi_ok && pending) {
    napi_value exception = nullptr;
    if (napi_get_and_clear_last_exception(env, &exception) == napi_ok) napi_throw(env, exception);
    return;
  }
  const std::string_view name = status_name(error.status);
  napi_value code = nullptr;
  napi_value message = nullptr;
  napi_value js_error = nullptr;
  if (napi_create_string_utf8(env, name.data(), name.size(), &code) != napi_ok) return;
  if (napi_create_string_utf8(env, error.reason.data(), error.reason.size(), &message) != napi_ok) return;
  if (napi_create_error(env, code, message, &js_error) != napi_ok) return;
  napi_throw(env, js_error);
}

// Reads in two passes: a call without a buffer gives the length in bytes, then the text is copied.
// A JS undefined fails in the first pass with "Expected a value of type string, got undefined".
BindingResult<std::string> value_to_utf8(napi_env env, napi_value value) {
  std::size_t length = 0;
  napi_status status = napi_get_value_string_utf8(env, value, nullptr, 0, &length);
  if (status == napi_string_expected) {
    return std::unexpected(BindingError{
        status, "Expected a value of type string, got " + std::string(type_name(env, value))});
  }
  if (status != napi_ok) return std::unexpected(BindingError{status, "Failed to read a string value"});
  // Node-API also writes a terminating null, hence the extra byte: "ab" has length 2, needs a
  // buffer of 3 and is cut back to 2 below.
  std::string text(length + 1, '\0');
  status = napi_get_value_string_utf8(env, value, text.data(), text.size(), &length);
  if (status != napi_ok) return std::unexpected(BindingError{status, "Failed to read a string value"});
  text.resize(length);
  return text;
}

void register_export(ExportRecord record) {
  std::unique_lock guard(registry().lock);
  // Registration order is the order in which exports are created and set.
  registry().records.push_back(std::move(record));
}

}  // namespace quorvane::binding

// Runs once for each environment that loads the addon; the macro supplies `env` and `exports`. C++
// exceptions, such as a failed allocation in a create callback, are turned into JS errors here
// because they must not unwind into Node's frames.
NAPI_MODULE_INIT() {
  try {
    return quorvane::binding::initialize_exports(env, exports);
  } catch (const std::exception& error) {
    quorvane::binding::throw_binding_error(env, {napi_generic_failure, error.what()});
  } catch (...) {
    quorvane::binding::throw_binding_error(env, {napi_generic_failure, "Unexpected failure while loading"});
  }
  return nullptr;
}
