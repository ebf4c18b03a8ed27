#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/http_client.h"

// The texts both providers show when a vendor's service could not be used, so a fault reads the
// same for either service. `service` is the name the text speaks of: "Claude", "Claude Code",
// "Codex".
namespace tarvenix::ServiceFaults {

// Why nothing came back, as the user can act on it: "sin conexión con el servidor", …
std::string_view cause(HttpFailure failure);

// "No pude consultar el uso de <service>: <cause>."
std::string usageUnanswered(std::string_view service, HttpFailure failure);

// The token endpoint could not be reached or was overloaded; logging in again would not help.
// "No pude renovar la sesión de <service> (HTTP <n>). Lo intento de nuevo en la próxima
// actualización.", or with the cause in place of the status when nothing came back.
std::string renewalUnavailable(std::string_view service, long status,
                               std::optional<HttpFailure> failure);

// An account of the `accounts` setting whose folder holds no session:
// "No encontré credenciales de <service> en <folder>."
std::string noCredentialsIn(std::string_view service, std::string_view folder);

// Another process held the session's lock for the whole wait: nothing was traded.
std::string otherProgramRenewing(std::string_view service);

// No store could keep a renewed session, so the refresh token was not spent.
std::string renewalDeclined(std::string_view service, const std::string& place,
                            const std::string& reason);

}  // namespace tarvenix::ServiceFaults
