#pragma once

#include <string>

namespace tarvenix::WriteFailure {

// Why a write failed, in a few Spanish words, for the user's warning line.
std::string reasonForErrno(int error);
inline constexpr const char* kKeyringRefused = "el llavero no aceptó la escritura";
inline constexpr const char* kKeyringUnreachable = "el llavero no responde";

// "no pude guardar la sesión renovada en <place>: <reason>"
std::string warning(const std::string& place, const std::string& reason);

}  // namespace tarvenix::WriteFailure
