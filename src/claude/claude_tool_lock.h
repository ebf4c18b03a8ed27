#pragma once

#include <chrono>

#include "credentials/platform.h"

// The Claude Code tool's own lock around its token refresh: a directory `.oauth_refresh.lock`
// beside its credentials file, with `.oauth_refresh.lock.owner` naming the process that holds it.
// We never take it (its protocol is the tool's), but we do not trade a refresh token while the
// tool is trading one.
namespace tarvenix::ClaudeToolLock {

// Whether the tool holds its lock now: the directory is there, touched within the last minute
// (the tool takes over an older one), and its owner is the process that took it, still running
// (an owner we cannot check counts while the directory is recent).
bool held(const Platform& platform);

// Waits while the tool holds its lock, at most `wait`. True once it is free.
bool awaitFree(const Platform& platform, std::chrono::milliseconds wait);

}  // namespace tarvenix::ClaudeToolLock
