// A test-only addon: the engine's optimiser and browser resolver over the real lightningcss
// and browserslist, and the binding's error throwing, reachable from JS tests without
// widening the package's exports.
//   optimize(css, browsers, transform?) -> { css } or { error }
//     browsers: resolver texts such as "safari 15.6"; transform: stands in for
//     lightningcss.transform (to reach the library with extra options)
//   sheet(tokens, grouped) -> { css } or { error }: the project sheet of the class tokens for
//     the default targets, with media grouping and stand-in selectors or without either
//   resolve(lines) -> [[name, version], ...] or { error }
//   throwBindingError(status, reason, pending?) -> throws as the binding throws its own
//     errors; `pending`, when given, is thrown first so that it is pending meanwhile
#include <string>
#include <vector>

#include "core/css_builder/sheet_assembly.hpp"
#include "core/css_generator/css_generator_base.hpp"
#include "core/spell/spell.hpp"
#include "infrastructure/css_optimizer/minifying_css_optimizer.hpp"
#include "js_css_platform.hpp"
#include "js_libraries.hpp"
#include "napi_binding.hpp"

namespace quorvane::binding {
namespace {

napi_value text_value(napi_env env, std::string_view text) {
  napi_value value = nullptr;
  napi_create_string_utf8(env, text.data(), text.size(), &value);
  return value;
}

// The key goes to Node-API as a C string, so it must end in a null; the text is passed with its
// length and needs no terminator.
napi_value object_with(napi_env env, const char* key, std::string_view text) {
  napi_value object = nullptr;
  napi_create_object(env, &object);
  napi_set_named_property(env, object, key, text_value(env, text));
  return object;
}

// Copies a JS array into owned strings, all or nothing: the first entry that cannot be converted
// ends the loop and its error is returned. An argument that is not an array, including one left
// out, gives napi_array_expected; an empty array gives an empty list.
BindingResult<std::vector<std::string>> string_list(napi_env env, napi_value array) {
  std::uint32_t length = 0;
  if (napi_get_array_length(env, array, &length) != napi_ok) {
    return std::unexpected(BindingError{napi_array_expected, "Expected an array of strings"});
  }
  std::vector<std::string> items;
  for (std::uint32_t i = 0; i < length; ++i) {
    napi_value entry = nullptr;
    napi_get_element(env, array, i, &entry);
    auto text = value_to_utf8(env, entry);
    if (!text) return std::unexpected(text.error());
    items.push_back(std::move(*text));
  }
  return items;
}

napi_value optimize(napi_env env, napi_callback_info info) {
  std::size_t argc = 3;
  napi_value argv[3] = {nullptr, nullptr, nullptr};
  // argc goes in as the capacity of argv and comes back as the number of arguments passed.
  // Node-API fills the slots of omitted arguments with undefined.
  napi_get_cb_info(env, info, &argc, argv, nullptr, nullptr);
  auto css = value_to_utf8(env, argv[0]);
  // The comma expression leaves the JS exception pending and then returns null, so nothing else
  // may be computed after a failure. Bad arguments and missing libraries are thrown this way,
  // while a failure of the optimiser itself comes back as an error object.
  if (!css) return throw_binding_error(env, css.error()), nullptr;
  auto names = string_list(env, argv[1]);
  if (!names) return throw_binding_error(env, names.error()), nullptr;
  auto libraries = js_libraries(env);
  if (!libraries) return throw_binding_error(env, libraries.error()), nullptr;

  std::vector<ResolvedBrowser> browsers;
  for (const std::string& name : *names) {
    // The split is at the first space: "safari 15.6" finds it at 6 and gives the name "safari" and
    // the version "15.6". Without a space, npos as the length takes the whole text as the name,
    // and the version is empty.
    const std::size_t space = name.find(' ');
    browsers.push_back({name.substr(0, space), space == std::string::npos ? "" : name.substr(space + 1)});
  }
  napi_valuetype type = napi_undefined;
  napi_typeof(env, argv[2], &type);
  // Anything but a function, such as an omitted argument, falls back to the real transform.
  const napi_value transform = type == napi_function ? argv[2] : libraries->transform;

  const JsCssLibrary library(env, libraries->lightningcss, transform);
  const MinifyingCssOptimizer optimizer(condense_browser_targets(browsers), library);
  const auto result = optimizer.optimize(*css);
  if (!result) return object_with(env, "error", result.error().message());
  return object_with(env, "css", *result);
}

napi_value sheet(napi_env env, napi_callback_info info) {
  std::size_t argc = 2;
  napi_value argv[2] = {nullptr, nullptr};
  napi_get_cb_info(env, info, &argc, argv, nullptr, nullptr);
  auto tokens = string_list(env, argv[0]);
  if (!tokens) return throw_binding_error(env, tokens.error()), nullptr;
  // Stays false when the argument is not a boolean, because Node-API does not convert truthy
  // values here.
  bool grouped = false;
  napi_get_value_bool(env, argv[1], &grouped);
  auto libraries = js_libraries(env);
  if (!libraries) return throw_binding_error(env, libraries.error()), nullptr;

  // The library, optimiser and generator are declared in the order in which each is handed to the
  // next, so they are destroyed in reverse and none outlives what it was built from.
  const JsCssLibrary library(env, libraries->lightningcss, libraries->transform);
  const MinifyingCssOptimizer optimizer(condense_browser_targets({}), library);
  // Both are empty and const, so sharing them between calls carries nothing over from one sheet to
  // the next.
  static const std::optional<Variables> variables;
  static const CustomAnimations animations;
  auto generator = CssGenerator::create(optimizer, variables, animations);
  if (!generator) return object_with(env, "error", generator.error().message());
  std::vector<Spell> spells;
  for (const std::string& token : *tokens) {
    // There are three outcomes: an error ends the whole call, an empty result drops the token
    // silently, and a spell is kept in token order.
    auto spell = Spell::create(token, std::nullopt);
    if (!spell) return object_with(env, "error", spell.error().message());
    if (*spell) spells.push_back(std::move(**spell));
  }
  const auto css = assemble_sheet(*generator, spells, nullptr, SheetOptions{grouped, grouped});
  if (!css) return object_with(env, "error", css.error().error.message());
  return object_with(env, "css", *css);
}

napi_value resolve(napi_env env, napi_callback_info info) {
  std::size_t argc = 1;
  napi_value argv[1] = {nullptr};
  napi_get_cb_info(env, info, &argc, argv, nullptr, nullptr);
  auto lines = string_list(env, argv[0]);
  if (!lines) return throw_binding_error(env, lines.error()), nullptr;
  auto libraries = js_libraries(env);
  if (!libraries) return throw_binding_error(env, libraries.error()), nullptr;

  const JsBrowserResolver resolver(env, libraries->browserslist);
  const auto browsers = resolver.resolve(*lines);
  if (!browsers) return object_with(env, "error", browsers.error());
  napi_value list = nullptr;
  napi_create_array_with_length(env, browsers->size(), &list);
  // Each browser becomes a two-element array at its own index, so JS sees the resolver's order
  // unchanged.
  for (std::size_t i = 0; i < browsers->size(); ++i) {
    napi_value pair = nullptr;
    napi_create_array_with_length(env, 2, &pair);
    napi_set_element(env, pair, 0, text_value(env, (*browsers)[i].name));
    napi_set_element(env, pair, 1, text_value(env, (*browsers)[i].version));
    napi_set_element(env, list, static_cast<std::uint32_t>(i), pair);
  }
  return list;
}

napi_value throw_error(napi_env env, napi_callback_info info) {
  std::size_t argc = 3;
  napi_value argv[3] = {nullptr, nullptr, nullptr};
  napi_get_cb_info(env, info, &argc, argv, nullptr, nullptr);
  std::int32_t status = 0;
  napi_get_value_int32(env, argv[0], &status);
  auto reason = value_to_utf8(env, argv[1]);
  if (!reason) return throw_binding_error(env, reason.error()), nullptr;
  // argc now holds the number passed, so an explicit undefined as the third argument is thrown
  // too, while an omitted one is not. The exception stays pending while throw_binding_error runs,
  // which is the situation under test.
  if (argc >= 3) napi_throw(env, argv[2]);
  throw_binding_error(env, BindingError{status, std::move(*reason)});
  return nullptr;
}

// The callback is a template argument, so each instantiation is a plain function that takes only
// the environment and can be put in an ExportRecord without captured state.
template <napi_callback Callback>
BindingResult<napi_value> create_function(napi_env env) {
  napi_value function = nullptr;
  const napi_status status = napi_create_function(env, nullptr, 0, Callback, nullptr, &function);
  if (status != napi_ok) return std::unexpected(BindingError{status, "Failed to create a probe function"});
  return function;
}

// Runs when the addon is loaded, before any environment is at hand. That is why it registers
// functions that create the exports later instead of the JS functions themselves.
__attribute__((constructor)) void register_probe_exports() {
  register_export(ExportRecord{"optimize", create_function<optimize>});
  register_export(ExportRecord{"sheet", create_function<sheet>});
  register_export(ExportRecord{"resolve", create_function<resolve>});
  register_export(ExportRecord{"throwBindingError", create_function<throw_error>});
}

}  // namespace
}  // namespace quorvane::binding
