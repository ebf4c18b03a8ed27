#include "credentials/pending_sessions.h"

namespace tarvenix {

std::optional<PendingSessions::Entry> PendingSessions::get(const std::string& provider) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(provider);
    if (it == entries_.end()) return std::nullopt;
    return it->second;
}

void PendingSessions::put(const std::string& provider, Entry entry) {
    std::lock_guard lock(mutex_);
    entries_[provider] = std::move(entry);
}

void PendingSessions::drop(const std::string& provider) {
    std::lock_guard lock(mutex_);
    entries_.erase(provider);
}

}  // namespace tarvenix
