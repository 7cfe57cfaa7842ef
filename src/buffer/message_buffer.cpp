// Thread-local storage of the notice list.
// Each thread owns its list; it is released when the thread ends.
#include "buffer/message_buffer.hpp"

#include <optional>

namespace quorvane {
namespace {

thread_local std::optional<std::vector<std::string>> thread_buffer;

std::vector<std::string>& buffer() {
  init_message_buffer();
  return *thread_buffer;
}

}  // namespace

void init_message_buffer() {
  if (thread_buffer) return;
  thread_buffer.emplace();
  thread_buffer->reserve(12);
}

void add_message(std::string text) { buffer().push_back(std::move(text)); }

std::vector<std::string> get_messages() { return buffer(); }

}  // namespace quorvane
