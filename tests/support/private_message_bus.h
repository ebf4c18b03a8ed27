#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>

namespace tarvenix::testing {

// A dbus-daemon of the test's own, listening in the folder given, on which any name may be owned
// and nothing is started on demand. It ends with the object, or with the test process however
// that ends.
class PrivateMessageBus {
  public:
    explicit PrivateMessageBus(const std::filesystem::path& folder);
    ~PrivateMessageBus();
    PrivateMessageBus(const PrivateMessageBus&) = delete;
    PrivateMessageBus& operator=(const PrivateMessageBus&) = delete;

    // Empty when the daemon did not start.
    const std::string& address() const { return address_; }

  private:
    std::string address_;
    pid_t pid_ = 0;
};

}  // namespace tarvenix::testing
