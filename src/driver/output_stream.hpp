// Where the driver writes: a text sink that never fails visibly and knows whether it is a
// terminal. The process's standard output is one; tests use a recording one.
#pragma once

#include <string_view>

namespace quorvane {

class OutputStream {
 public:
  virtual ~OutputStream() = default;
  // Writes the whole text; a stream that cannot be written drops it.
  virtual void write(std::string_view text) = 0;
  virtual bool is_terminal() const = 0;
};

// The process's standard output or standard error, written through its file descriptor.
class DescriptorOutput final : public OutputStream {
 public:
  explicit DescriptorOutput(int fd) : fd_(fd) {}
  void write(std::string_view text) override;
  bool is_terminal() const override;

 private:
  int fd_;
};

}  // namespace quorvane
