#pragma once

namespace tarvenix::testing {

// Tests run as root in CI, and root writes into a folder whatever its mode says. While this
// guard lives, the calling thread drops the capabilities that override file permissions, so a
// read-only folder is read-only for it too. Restored at the end of the scope.
class WithoutRootOverride {
  public:
    WithoutRootOverride();
    ~WithoutRootOverride();
    WithoutRootOverride(const WithoutRootOverride&) = delete;
    WithoutRootOverride& operator=(const WithoutRootOverride&) = delete;

  private:
    bool changed_ = false;
    unsigned effective_[2] = {0, 0};
};

}  // namespace tarvenix::testing
