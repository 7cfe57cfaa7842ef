// POSIX environment access behind a reader-writer lock.
// setenv and getenv are not safe against each other; the lock serialises the engine's use.
#include "platform/environment.hpp"

#include <cstdlib>
#include <mutex>
#include <shared_mutex>

namespace quorvane {
namespace {

std::shared_mutex& environment_lock() {
  static std::shared_mutex lock;
  return lock;
}

}  // namespace

std::optional<std::string> get_environment_variable(std::string_view name) {
  const std::string key(name);
  std::shared_lock guard(environment_lock());
  const char* value = std::getenv(key.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

bool set_environment_variable(std::string_view name, std::string_view value) {
  if (name.empty() || name.find('=') != std::string_view::npos || name.find('\0') != std::string_view::npos ||
      value.find('\0') != std::string_view::npos) {
    return false;
  }
  const std::string key(name);
  const std::string text(value);
  std::unique_lock guard(environment_lock());
  return ::setenv(key.c_str(), text.c_str(), 1) == 0;
}

}  // namespace quorvane
