// The descriptor-backed output stream.
// Errors of the underlying stream are dropped there; see write_to_descriptor.
#include "driver/output_stream.hpp"

#include "platform/std_streams.hpp"

namespace quorvane {

void DescriptorOutput::write(std::string_view text) { write_to_descriptor(fd_, text); }

bool DescriptorOutput::is_terminal() const { return descriptor_is_terminal(fd_); }

}  // namespace quorvane
