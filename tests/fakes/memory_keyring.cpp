#include "fakes/memory_keyring.h"

#include <algorithm>

namespace tarvenix::testing {

namespace {

// Whether the item carries every wanted attribute; an empty set matches nothing.
bool matches(const MemoryKeyring::Item& item, const KeyringAttributes& wanted) {
    if (wanted.empty()) return false;
    return std::all_of(wanted.begin(), wanted.end(), [&](const auto& attribute) {
        const auto& [name, value] = attribute;
        if (name == "service") return item.service == value;
        if (name == "account") return item.account == value;
        auto it = item.others.find(name);
        return it != item.others.end() && it->second == value;
    });
}

}  // namespace

KeyringLookup MemoryKeyring::lookup(const KeyringAttributes& attributes) {
    std::lock_guard lock(mutex_);
    if (!present_) return {};
    auto it = std::find_if(items_.begin(), items_.end(),
                           [&](const Item& item) { return matches(item, attributes); });
    if (it == items_.end()) return {};
    if (locked_) return {KeyringLookup::State::locked, {}};
    return {KeyringLookup::State::found, KeyringItem{it->account.value_or(""), it->data}};
}

bool MemoryKeyring::contains(const KeyringAttributes& attributes) {
    std::lock_guard lock(mutex_);
    if (!present_) return false;
    return std::any_of(items_.begin(), items_.end(),
                       [&](const Item& item) { return matches(item, attributes); });
}

bool MemoryKeyring::update(const KeyringAttributes& attributes, const std::string& data) {
    std::lock_guard lock(mutex_);
    if (locked_ || refuseWrites_ || !present_) return false;
    bool matched = false;
    for (Item& item : items_) {
        if (matches(item, attributes)) {
            item.data = data;
            matched = true;
        }
    }
    return matched;
}

bool MemoryKeyring::add(const KeyringAttributes& attributes, const std::string& data) {
    std::lock_guard lock(mutex_);
    if (locked_ || refuseWrites_ || !present_ || attributes.empty()) return false;
    if (std::any_of(items_.begin(), items_.end(),
                    [&](const Item& item) { return matches(item, attributes); })) {
        return false;
    }
    Item added{.service = {}, .account = std::nullopt, .data = data};
    for (const auto& [name, value] : attributes) {
        if (name == "service") {
            added.service = value;
        } else if (name == "account") {
            added.account = value;
        } else {
            added.others.emplace(name, value);
        }
    }
    items_.push_back(std::move(added));
    return true;
}

bool MemoryKeyring::remove(const KeyringAttributes& attributes) {
    std::lock_guard lock(mutex_);
    if (locked_ || refuseWrites_ || !present_) return false;
    std::erase_if(items_, [&](const Item& item) { return matches(item, attributes); });
    return true;
}

void MemoryKeyring::insert(Item item) {
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(item));
}

void MemoryKeyring::setRefuseWrites(bool refuse) {
    std::lock_guard lock(mutex_);
    refuseWrites_ = refuse;
}

void MemoryKeyring::setLocked(bool locked) {
    std::lock_guard lock(mutex_);
    locked_ = locked;
}

void MemoryKeyring::setAbsent(bool absent) {
    std::lock_guard lock(mutex_);
    present_ = !absent;
}

std::vector<MemoryKeyring::Item> MemoryKeyring::items() const {
    std::lock_guard lock(mutex_);
    return items_;
}

}  // namespace tarvenix::testing
