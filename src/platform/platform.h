#pragma once

#include <filesystem>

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
};

}  // namespace tarvenix
