// The per-thread list of notices: texts about problems that do not stop a run and
// reports of what a run did. Nothing removes a notice; the driver prints the list.
#pragma once

#include <string>
#include <vector>

namespace quorvane {

// Sets up the calling thread's buffer (empty, room for 12 texts) if it has none.
void init_message_buffer();

// Appends one finished notice to the calling thread's buffer.
void add_message(std::string text);

// A copy of the calling thread's notices, in the order they were added.
std::vector<std::string> get_messages();

}  // namespace quorvane
