// Calls into lightningcss and browserslist, each inside its own handle scope so that a
// build with many style sheets does not pile up handles in the calling callback.
#include "js_css_platform.hpp"

#include <algorithm>
#include <array>
#include <deque>
#include <memory>
#include <thread>

#include <fmt/format.h>

#include "js_libraries.hpp"

namespace quorvane::binding {
namespace {

class HandleScope {
 public:
  explicit HandleScope(napi_env env) : env_(env) { napi_open_handle_scope(env_, &scope_); }
  ~HandleScope() {
    if (scope_ != nullptr) napi_close_handle_scope(env_, scope_);
  }
  HandleScope(const HandleScope&) = delete;
  HandleScope& operator=(const HandleScope&) = delete;

 private:
  napi_env env_;
  napi_handle_scope scope_ = nullptr;
};

// Error kinds that lightningcss reports from its minifier and from its printer.
constexpr std::array<std::string_view, 3> MINIFY_ERROR_KINDS = {
    "CircularCustomMedia", "CustomMediaNotDefined", "UnsupportedCustomMediaBooleanLogic"};
constexpr std::array<std::string_view, 5> PRINT_ERROR_KINDS = {
    "AmbiguousUrlInCustomProperty", "FmtError", "InvalidComposesNesting", "InvalidComposesSelector",
    "InvalidCssModulesPatternInGrid"};

bool is_type(napi_env env, napi_value value, napi_valuetype expected) {
  napi_valuetype type = napi_undefined;
  return value != nullptr && napi_typeof(env, value, &type) == napi_ok && type == expected;
}

napi_value named(napi_env env, napi_value object, const char* name) {
  if (!is_type(env, object, napi_object) && !is_type(env, object, napi_function)) return nullptr;
  napi_value value = nullptr;
  if (napi_get_named_property(env, object, name, &value) != napi_ok) return nullptr;
  return value;
}

std::optional<std::string> string_of(napi_env env, napi_value value) {
  if (!is_type(env, value, napi_string)) return std::nullopt;
  auto text = value_to_utf8(env, value);
  if (!text) return std::nullopt;
  return std::move(*text);
}

std::optional<double> number_of(napi_env env, napi_value value) {
  if (!is_type(env, value, napi_number)) return std::nullopt;
  double number = 0;
  if (napi_get_value_double(env, value, &number) != napi_ok) return std::nullopt;
  return number;
}

// Takes the pending JS exception, if any; the run goes on with its text.
napi_value take_exception(napi_env env) {
  bool pending = false;
  if (napi_is_exception_pending(env, &pending) != napi_ok || !pending) return nullptr;
  napi_value exception = nullptr;
  if (napi_get_and_clear_last_exception(env, &exception) != napi_ok) return nullptr;
  return exception;
}

// The thrown value's message, or the value as text.
std::string exception_text(napi_env env, napi_value exception, std::string_view fallback) {
  if (exception == nullptr) return std::string(fallback);
  if (auto message = string_of(env, named(env, exception, "message"))) return *message;
  napi_value coerced = nullptr;
  if (napi_coerce_to_string(env, exception, &coerced) == napi_ok) {
    if (auto text = string_of(env, coerced)) return *text;
  }
  take_exception(env);
  return std::string(fallback);
}

bool set(napi_env env, napi_value object, const char* name, napi_value value) {
  return value != nullptr && napi_set_named_property(env, object, name, value) == napi_ok;
}

napi_value boolean(napi_env env, bool flag) {
  napi_value value = nullptr;
  napi_get_boolean(env, flag, &value);
  return value;
}

napi_value unsigned_number(napi_env env, std::uint32_t number) {
  napi_value value = nullptr;
  napi_create_uint32(env, number, &value);
  return value;
}

napi_value string_value(napi_env env, std::string_view text) {
  napi_value value = nullptr;
  napi_create_string_utf8(env, text.data(), text.size(), &value);
  return value;
}

// The transform options; nullptr when one could not be created. `targets` is the one set of
// targets transform has: it serves the minifier and the printer alike.
napi_value transform_options(napi_env env, std::string_view css, const BrowserTargets& targets) {
  napi_value options = nullptr;
  if (napi_create_object(env, &options) != napi_ok) return nullptr;
  napi_value code = nullptr;
  if (napi_create_buffer_copy(env, css.size(), css.data(), nullptr, &code) != napi_ok) return nullptr;
  napi_value unused = nullptr;
  if (napi_create_array(env, &unused) != napi_ok) return nullptr;
  bool ok = set(env, options, "filename", string_value(env, "")) && set(env, options, "code", code) &&
            set(env, options, "minify", boolean(env, true)) &&
            set(env, options, "errorRecovery", boolean(env, false)) &&
            set(env, options, "sourceMap", boolean(env, false)) &&
            set(env, options, "analyzeDependencies", boolean(env, false)) &&
            set(env, options, "unusedSymbols", unused) &&
            set(env, options, "include", unsigned_number(env, targets.include)) &&
            set(env, options, "exclude", unsigned_number(env, targets.exclude));
  if (ok && targets.browsers) {
    napi_value browsers = nullptr;
    if (napi_create_object(env, &browsers) != napi_ok) return nullptr;
    for (const BrowserFamily& family : BROWSER_FAMILIES) {
      const auto& version = (*targets.browsers).*(family.field);
      if (!version) continue;
      const std::string name(family.name);
      ok = ok && set(env, browsers, name.c_str(), unsigned_number(env, *version));
    }
    ok = ok && set(env, options, "targets", browsers);
  }
  return ok ? options : nullptr;
}

CssLibraryError library_error(napi_env env, napi_value exception) {
  const std::string_view fallback = "lightningcss failed without a description";
  std::string text = exception_text(env, exception, fallback);
  const napi_value loc = named(env, exception, "loc");
  const auto line = number_of(env, named(env, loc, "line"));
  const auto column = number_of(env, named(env, loc, "column"));
  std::optional<CssLocation> location;
  if (line && column) {
    text += fmt::format(" at line {}, column {}", static_cast<long long>(*line), static_cast<long long>(*column));
    if (*line >= 0 && *column >= 0 && *line <= 4294967295.0 && *column <= 4294967295.0) {
      location = CssLocation{static_cast<std::uint32_t>(*line), static_cast<std::uint32_t>(*column)};
    }
  }
  const auto kind = string_of(env, named(env, named(env, exception, "data"), "type"));
  return CssLibraryError{kind ? css_stage_of_error_kind(*kind) : CssStage::Parse, std::move(text), location};
}


// Fewer sheets than this are minified on the calling thread: starting workers costs more.
constexpr std::size_t WORKER_MIN_SHEETS = 64;
constexpr std::size_t SHEETS_PER_WORKER = 64;
constexpr unsigned MAX_WORKERS = 4;
// Sheets are posted to the workers, and their results taken back, this many at a time.
constexpr std::size_t POST_BATCH = 8;
constexpr std::size_t TAKE_BATCH = 8;

// A function (options, modulePath, count) -> { push(sheets), take(n), close() }. The workers
// start at once and load lightningcss while the caller goes on. push posts each sheet (a
// Uint8Array, copied by the post) at once to the worker with the fewest bytes outstanding, so
// the workers go on while the caller does other work. take(n) gives the results of the next n
// sheets in push order (Uint8Array|null each), or null when the workers could not do the work:
// the calling thread blocks on a shared counter that each worker bumps after posting a result
// and takes the results with receiveMessageOnPort. close terminates them all.
constexpr std::string_view WORKER_POOL_SOURCE = R"JS((function (options, modulePath, count) {
  const { Worker, MessageChannel, receiveMessageOnPort } = process.getBuiltinModule('worker_threads');
  const signal = new Int32Array(new SharedArrayBuffer(4));
  const source = `
    const { workerData } = require('worker_threads');
    const { port, signal, options, modulePath } = workerData;
    const post = (message) => { port.postMessage(message); Atomics.add(signal, 0, 1); Atomics.notify(signal, 0); };
    let transform = null;
    try { transform = require(modulePath).transform; } catch { post([-1, null]); }
    if (transform) {
      port.on('message', ([id, code]) => {
        let out = null;
        try {
          out = transform({ ...options, code: Buffer.from(code.buffer, code.byteOffset, code.byteLength) }).code;
        } catch { out = null; }
        post([id, out]);
      });
    }`;
  const workers = [];
  const close = () => {
    for (const w of workers) {
      w.port.close();
      w.worker.terminate();
    }
    workers.length = 0;
  };
  try {
    for (let i = 0; i < count; i++) {
      const { port1, port2 } = new MessageChannel();
      const worker = new Worker(source, {
        eval: true, workerData: { port: port2, signal, options, modulePath }, transferList: [port2],
        stdout: true, stderr: true,
      });
      worker.unref();
      workers.push({ worker, port: port1, load: 0 });
    }
  } catch (error) {
    close();
    throw error;
  }
  let seen = 0;
  let failed = false;
  let pushed = 0;
  let taken = 0;
  const results = new Map();
  const costs = new Map();
  const receive = () => {
    for (const w of workers) {
      for (let m = receiveMessageOnPort(w.port); m; m = receiveMessageOnPort(w.port)) {
        const [id, code] = m.message;
        if (id < 0) {
          failed = true;
          return;
        }
        w.load -= costs.get(id);
        costs.delete(id);
        results.set(id, code);
      }
    }
  };
  const push = (sheets) => {
    if (!failed) receive();
    for (const code of sheets) {
      const id = pushed++;
      if (failed || workers.length === 0) continue;
      let best = workers[0];
      for (const w of workers) if (w.load < best.load) best = w;
      const cost = code.byteLength + 512;
      best.load += cost;
      costs.set(id, cost);
      best.port.postMessage([id, code]);
    }
  };
  const take = (n) => {
    const end = Math.min(taken + n, pushed);
    let missing = taken;
    let quiet = 0;
    while (!failed && workers.length > 0) {
      while (missing < end && results.has(missing)) missing++;
      if (missing === end) break;
      Atomics.wait(signal, 0, seen, 1000);
      const now = Atomics.load(signal, 0);
      if (now === seen) {
        if (++quiet >= 60) failed = true;
        continue;
      }
      quiet = 0;
      seen = now;
      receive();
    }
    if (failed || workers.length === 0) {
      failed = true;
      return null;
    }
    const out = new Array(end - taken);
    for (let id = taken; id < end; id++) {
      out[id - taken] = results.get(id);
      results.delete(id);
    }
    taken = end;
    return out;
  };
  return { push, take, close };
}))JS";

// The bytes of a Uint8Array or Buffer.
std::optional<std::string> bytes_of(napi_env env, napi_value value) {
  bool is_typed = false;
  if (value == nullptr || napi_is_typedarray(env, value, &is_typed) != napi_ok || !is_typed) return std::nullopt;
  napi_typedarray_type type = napi_int8_array;
  std::size_t length = 0;
  void* data = nullptr;
  napi_value buffer = nullptr;
  std::size_t offset = 0;
  if (napi_get_typedarray_info(env, value, &type, &length, &data, &buffer, &offset) != napi_ok ||
      type != napi_uint8_array) {
    return std::nullopt;
  }
  if (length == 0) return std::string();
  return std::string(static_cast<const char*>(data), length);
}

// Frees the memory behind a Uint8Array whose bytes have been copied out: detached, its buffer
// goes at once instead of at the next garbage collection. A buffer that cannot be detached is
// left to the collector.
void release_bytes(napi_env env, napi_value value) {
  bool is_typed = false;
  if (value == nullptr || napi_is_typedarray(env, value, &is_typed) != napi_ok || !is_typed) return;
  napi_typedarray_type type = napi_int8_array;
  std::size_t length = 0;
  void* data = nullptr;
  napi_value buffer = nullptr;
  std::size_t offset = 0;
  if (napi_get_typedarray_info(env, value, &type, &length, &data, &buffer, &offset) != napi_ok || buffer == nullptr) {
    return;
  }
  if (napi_detach_arraybuffer(env, buffer) != napi_ok) take_exception(env);
}

}  // namespace

CssStage css_stage_of_error_kind(std::string_view kind) {
  for (std::string_view minify : MINIFY_ERROR_KINDS) {
    if (kind == minify) return CssStage::Minify;
  }
  for (std::string_view print : PRINT_ERROR_KINDS) {
    if (kind == print) return CssStage::Print;
  }
  return CssStage::Parse;
}

std::expected<std::string, CssLibraryError> JsCssLibrary::minify(std::string_view css,
                                                                  const BrowserTargets& targets) const {
  HandleScope scope(env_);
  napi_value options = transform_options(env_, css, targets);
  if (options == nullptr) {
    take_exception(env_);
    return std::unexpected(CssLibraryError{CssStage::Parse, "Failed to prepare the lightningcss options"});
  }
  napi_value result = nullptr;
  if (napi_call_function(env_, self_, transform_, 1, &options, &result) != napi_ok) {
    return std::unexpected(library_error(env_, take_exception(env_)));
  }
  napi_value code = named(env_, result, "code");
  bool is_buffer = false;
  if (code == nullptr || napi_is_buffer(env_, code, &is_buffer) != napi_ok || !is_buffer) {
    return std::unexpected(CssLibraryError{CssStage::Print, "lightningcss gave no code buffer"});
  }
  void* data = nullptr;
  std::size_t length = 0;
  if (napi_get_buffer_info(env_, code, &data, &length) != napi_ok) {
    return std::unexpected(CssLibraryError{CssStage::Print, "Failed to read the code buffer of lightningcss"});
  }
  return std::string(static_cast<const char*>(data), length);
}

namespace {

// The queue over the worker pool. Pushed sheets wait here until POST_BATCH of them are posted
// together; results come back TAKE_BATCH at a time. Once the pool fails, every sheet it has
// not given back is minified on the calling thread.
class WorkerMinifyQueue final : public CssMinifyQueue {
 public:
  WorkerMinifyQueue(const JsCssLibrary& library, napi_env env, napi_ref pool, const BrowserTargets& targets)
      : library_(&library), env_(env), pool_(pool), targets_(targets) {}
  ~WorkerMinifyQueue() override { close(); }
  WorkerMinifyQueue(const WorkerMinifyQueue&) = delete;
  WorkerMinifyQueue& operator=(const WorkerMinifyQueue&) = delete;

  void push(std::string_view css) override {
    const bool local = pool_ == nullptr;
    sheets_.push_back(Entry{css, local});
    if (local) return;
    unposted_.push_back(css);
    if (unposted_.size() >= POST_BATCH) post();
  }

  std::expected<std::string, CssLibraryError> take() override {
    const Entry entry = sheets_.front();
    sheets_.pop_front();
    std::optional<std::string> done;
    if (!entry.local) {
      if (fetched_.empty() && pool_ != nullptr) {
        if (!unposted_.empty()) post();
        if (pool_ != nullptr) fetch();
      }
      if (!fetched_.empty()) {
        done = std::move(fetched_.front());
        fetched_.pop_front();
      }
    }
    if (done) return std::move(*done);
    return library_->minify(entry.css, targets_);
  }

 private:
  struct Entry {
    std::string_view css;
    bool local;  // pushed once the workers had given up: minified on the calling thread
  };

  napi_value method(const char* name, napi_value& pool) const {
    if (napi_get_reference_value(env_, pool_, &pool) != napi_ok || pool == nullptr) return nullptr;
    napi_value fn = named(env_, pool, name);
    return is_type(env_, fn, napi_function) ? fn : nullptr;
  }

  // The workers cannot go on: what they have not given back is minified here.
  void give_up() {
    take_exception(env_);
    close();
    unposted_.clear();
    outstanding_ = 0;
  }

  void close() {
    if (pool_ == nullptr) return;
    HandleScope scope(env_);
    napi_value pool = nullptr;
    if (napi_value fn = method("close", pool)) {
      napi_value result = nullptr;
      napi_call_function(env_, pool, fn, 0, nullptr, &result);
    }
    take_exception(env_);
    napi_delete_reference(env_, pool_);
    pool_ = nullptr;
  }

  // The sheets not posted yet, lent to JS as external buffers (the post copies them). An empty
  // sheet gets a buffer of its own (an external one needs bytes).
  void post() {
    HandleScope scope(env_);
    napi_value pool = nullptr;
    napi_value fn = method("push", pool);
    napi_value list = nullptr;
    const std::size_t count = unposted_.size();
    if (fn == nullptr || napi_create_array_with_length(env_, count, &list) != napi_ok) return give_up();
    for (std::size_t i = 0; i < count; ++i) {
      const std::string_view css = unposted_[i];
      napi_value code = nullptr;
      const napi_status made =
          css.empty() ? napi_create_buffer_copy(env_, 0, nullptr, nullptr, &code)
                      : napi_create_external_buffer(env_, css.size(), const_cast<char*>(css.data()), nullptr, nullptr,
                                                    &code);
      if (made != napi_ok || napi_set_element(env_, list, static_cast<std::uint32_t>(i), code) != napi_ok) {
        return give_up();
      }
    }
    napi_value result = nullptr;
    if (napi_call_function(env_, pool, fn, 1, &list, &result) != napi_ok) return give_up();
    outstanding_ += count;
    unposted_.clear();
  }

  // The results of the next posted sheets, in order.
  void fetch() {
    HandleScope scope(env_);
    napi_value pool = nullptr;
    napi_value fn = method("take", pool);
    const std::size_t count = std::min(TAKE_BATCH, outstanding_);
    if (fn == nullptr || count == 0) return give_up();
    napi_value arg = unsigned_number(env_, static_cast<std::uint32_t>(count));
    napi_value result = nullptr;
    bool is_array = false;
    std::uint32_t length = 0;
    if (arg == nullptr || napi_call_function(env_, pool, fn, 1, &arg, &result) != napi_ok ||
        napi_is_array(env_, result, &is_array) != napi_ok || !is_array ||
        napi_get_array_length(env_, result, &length) != napi_ok || length != count) {
      return give_up();
    }
    for (std::uint32_t i = 0; i < length; ++i) {
      napi_value entry = nullptr;
      if (napi_get_element(env_, result, i, &entry) != napi_ok) {
        take_exception(env_);
        entry = nullptr;
      }
      fetched_.push_back(bytes_of(env_, entry));
      release_bytes(env_, entry);
    }
    outstanding_ -= count;
  }

  const JsCssLibrary* library_;
  napi_env env_;
  napi_ref pool_;
  BrowserTargets targets_;
  std::deque<Entry> sheets_;                        // pushed and not taken, oldest first
  std::vector<std::string_view> unposted_;          // for the workers, not posted yet
  std::size_t outstanding_ = 0;                     // posted and not fetched
  std::deque<std::optional<std::string>> fetched_;  // results of posted sheets not taken, in order
};

}  // namespace

std::unique_ptr<CssMinifyQueue> JsCssLibrary::minify_queue(std::size_t count, const BrowserTargets& targets) const {
  auto serial = [&] { return std::make_unique<SerialMinifyQueue>(*this, targets); };
  if (count < WORKER_MIN_SHEETS) return serial();
  HandleScope scope(env_);
  auto libraries = js_libraries(env_);
  if (!libraries || libraries->lightningcss_path.empty()) {
    take_exception(env_);
    return serial();
  }
  bool same = false;
  if (napi_strict_equals(env_, transform_, libraries->transform, &same) != napi_ok || !same) return serial();

  napi_value source = string_value(env_, WORKER_POOL_SOURCE);
  napi_value make_pool = nullptr;
  if (source == nullptr || napi_run_script(env_, source, &make_pool) != napi_ok ||
      !is_type(env_, make_pool, napi_function)) {
    take_exception(env_);
    return serial();
  }
  napi_value options = transform_options(env_, "", targets);
  if (options == nullptr) {
    take_exception(env_);
    return serial();
  }
  const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
  const auto wanted = static_cast<unsigned>((count + SHEETS_PER_WORKER - 1) / SHEETS_PER_WORKER);
  const unsigned workers = std::max(1U, std::min({wanted, MAX_WORKERS, cores > 1 ? cores - 1 : 1U}));
  napi_value args[3] = {options, string_value(env_, libraries->lightningcss_path), unsigned_number(env_, workers)};
  napi_value undefined = nullptr;
  napi_get_undefined(env_, &undefined);
  napi_value pool = nullptr;
  napi_ref ref = nullptr;
  if (args[1] == nullptr || napi_call_function(env_, undefined, make_pool, 3, args, &pool) != napi_ok ||
      !is_type(env_, pool, napi_object) || napi_create_reference(env_, pool, 1, &ref) != napi_ok) {
    take_exception(env_);
    return serial();
  }
  return std::make_unique<WorkerMinifyQueue>(*this, env_, ref, targets);
}

std::expected<std::vector<ResolvedBrowser>, std::string> JsBrowserResolver::resolve(
    std::span<const std::string> lines) const {
  HandleScope scope(env_);
  const std::string query = combine_browser_queries(lines);
  napi_value options = nullptr;
  napi_value null_value = nullptr;
  napi_value undefined = nullptr;
  napi_value result = nullptr;
  napi_value args[2] = {string_value(env_, query), nullptr};
  if (napi_create_object(env_, &options) != napi_ok || napi_get_null(env_, &null_value) != napi_ok ||
      !set(env_, options, "path", null_value) || napi_get_undefined(env_, &undefined) != napi_ok ||
      args[0] == nullptr) {
    take_exception(env_);
    return std::unexpected(std::string("Failed to prepare the browserslist call"));
  }
  args[1] = options;
  if (napi_call_function(env_, undefined, browserslist_, 2, args, &result) != napi_ok) {
    return std::unexpected(exception_text(env_, take_exception(env_), "browserslist failed without a description"));
  }

  bool is_array = false;
  std::uint32_t length = 0;
  if (napi_is_array(env_, result, &is_array) != napi_ok || !is_array ||
      napi_get_array_length(env_, result, &length) != napi_ok) {
    return std::unexpected(std::string("browserslist gave no list of browsers"));
  }
  std::vector<ResolvedBrowser> browsers;
  browsers.reserve(length);
  for (std::uint32_t i = 0; i < length; ++i) {
    napi_value entry = nullptr;
    if (napi_get_element(env_, result, i, &entry) != napi_ok) {
      take_exception(env_);
      return std::unexpected(std::string("Failed to read the browsers that browserslist selected"));
    }
    const auto text = string_of(env_, entry);
    if (!text) continue;
    const std::size_t space = text->find(' ');
    if (space == std::string::npos) {
      browsers.push_back(ResolvedBrowser{*text, ""});
    } else {
      browsers.push_back(ResolvedBrowser{text->substr(0, space), text->substr(space + 1)});
    }
  }
  return browsers;
}

}  // namespace quorvane::binding
