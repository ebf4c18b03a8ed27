#pragma once

#include <filesystem>

#include "platform/diagnostics.h"

namespace tarvenix {

class Clock;
class HttpClient;
class Keyring;
class Settings;

// What a provider needs from the outside world, passed in explicitly.
struct Platform {
    HttpClient& http;
    Keyring& keyring;
    std::filesystem::path home;
    Settings& settings;
    const Clock& clock;
    const Diagnostics& diagnostics = Diagnostics::none();
};

}  // namespace tarvenix
