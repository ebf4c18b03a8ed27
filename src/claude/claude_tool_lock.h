#pragma once

#include <chrono>

#include "platform/platform.h"

// The Claude Code tool's own lock around its token refresh: a directory `.oauth_refresh.lock`
// beside its credentials file, with `.oauth_refresh.lock.owner` naming the process that holds it.
// We never take it (its protocol is the tool's), but we do not trade a refresh token while the
// tool is trading one.
namespace tarvenix::ClaudeToolLock {

// Whether the tool holds its lock now: the directory is there and its owner is alive (a
// directory without an owner we can read counts while it is recent).
bool held(const Platform& platform);

// Waits while the tool holds its lock, at most `wait`. True once it is free.
bool awaitFree(const Platform& platform, std::chrono::milliseconds wait);

}  // namespace tarvenix::ClaudeToolLock
