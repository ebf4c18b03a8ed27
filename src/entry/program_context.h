#pragma once

#include <memory>

#include "platform/clock.h"
#include "platform/http_client.h"
#include "platform/keyring.h"
#include "platform/platform.h"
#include "platform/settings.h"
#include "store/usage_store.h"

namespace tarvenix::Entry {

// The real seams of a running program: the settings file, libcurl, the desktop keyring, the home
// directory and the wall clock. Made once in each mode.
class ProgramContext {
  public:
    ProgramContext();
    ~ProgramContext();

    Platform& platform() { return platform_; }
    Settings& settings() { return settings_; }
    const Clock& clock() const { return clock_; }
    Keyring& keyring() { return *keyring_; }
    HttpClient& http() { return *http_; }

    // Ends every request in flight and refuses later ones, for a program that is quitting.
    void abortRequests() { http_->abortAll(); }

    // The store's providers and update check, running against these seams.
    UsageStore::Dependencies storeDependencies(Executor& executor);

  private:
    SystemClock clock_;
    Settings settings_;
    std::unique_ptr<CurlHttpClient> http_;
    std::unique_ptr<Keyring> keyring_;
    Platform platform_;
};

}  // namespace tarvenix::Entry
