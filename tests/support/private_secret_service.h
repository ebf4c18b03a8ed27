#pragma once

#include <memory>
#include <string>
#include <sys/types.h>

namespace tarvenix::testing {

class PrivateMessageBus;
class TempHome;

// A message bus of its own with a real gnome-keyring-daemon on it, unlocked, its keyrings in the
// home given. stop() freezes the daemon (SIGSTOP): it keeps its name on the bus and answers
// nothing, as a hung keyring does. Both processes end with the object.
class PrivateSecretService {
  public:
    explicit PrivateSecretService(const TempHome& home);
    ~PrivateSecretService();
    PrivateSecretService(const PrivateSecretService&) = delete;
    PrivateSecretService& operator=(const PrivateSecretService&) = delete;

    // Whether the daemon owns org.freedesktop.secrets on the bus.
    bool ready() const { return ready_; }
    const std::string& address() const { return address_; }
    void stop();

  private:
    std::unique_ptr<PrivateMessageBus> bus_;
    std::string address_;
    pid_t daemon_ = 0;
    bool ready_ = false;
    bool stopped_ = false;
};

}  // namespace tarvenix::testing
