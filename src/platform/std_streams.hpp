// Writing to the process's standard streams straight through their file descriptors, so
// that the engine's output keeps its place among what the host writes to the same streams.
#pragma once

#include <string_view>

namespace quorvane {

// Writes the whole text to the descriptor: short writes and interruptions are retried and a
// full non-blocking descriptor is waited for. A closed or broken stream (EBADF, EPIPE, any
// other write error) drops the rest silently; a broken pipe never raises SIGPIPE.
void write_to_descriptor(int fd, std::string_view text);

// True when the descriptor refers to a terminal.
bool descriptor_is_terminal(int fd);

}  // namespace quorvane
