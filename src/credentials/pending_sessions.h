#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tarvenix {

// Renewed sessions that did not reach every store they belong in. Once the token endpoint has
// answered, the old refresh token is dead and this may be the only live copy, so a process that
// keeps running (the tray program) holds it, uses it, and writes it again at every fetch until it
// lands. Safe to use from the fetch threads at once; each provider keeps one entry of its own.
class PendingSessions {
  public:
    struct Entry {
        std::string redeemedRefreshToken;  // what the stores still to be written hold
        std::string document;              // the renewed session, compact JSON
        std::vector<std::string> stores;   // the places (SessionStore::place) still to write
    };

    std::optional<Entry> get(const std::string& provider) const;
    void put(const std::string& provider, Entry entry);
    void drop(const std::string& provider);

  private:
    mutable std::mutex mutex_;
    std::map<std::string, Entry> entries_;
};

}  // namespace tarvenix
