#include "credentials/service_faults.h"

#include "model/number_text.h"

namespace tarvenix::ServiceFaults {

namespace {

constexpr std::string_view kTryAgain = "Lo intento de nuevo en la próxima actualización.";

}  // namespace

std::string_view cause(HttpFailure failure) {
    switch (failure) {
        case HttpFailure::unreachable:
            return "sin conexión con el servidor";
        case HttpFailure::timeout:
            return "el servidor no respondió a tiempo";
        case HttpFailure::tls:
            return "el certificado del servidor no es válido";
        case HttpFailure::tooLarge:
        case HttpFailure::aborted:
        case HttpFailure::other:
            break;
    }
    return "la conexión falló";
}

std::string usageUnanswered(std::string_view service, HttpFailure failure) {
    return "No pude consultar el uso de " + std::string(service) + ": " +
           std::string(cause(failure)) + ".";
}

std::string renewalUnavailable(std::string_view service, long status,
                               std::optional<HttpFailure> failure) {
    const std::string opening = "No pude renovar la sesión de " + std::string(service);
    if (status == 0) {
        return opening + ": " + std::string(cause(failure.value_or(HttpFailure::other))) + ". " +
               std::string(kTryAgain);
    }
    return opening + " (HTTP " + NumberText::decimal(status) + "). " + std::string(kTryAgain);
}

std::string otherProgramRenewing(std::string_view service) {
    return "Otro programa está renovando la sesión de " + std::string(service) +
           "; lo intento en la próxima actualización.";
}

std::string renewalDeclined(std::string_view service, const std::string& place,
                            const std::string& reason) {
    return "No renuevo la sesión de " + std::string(service) + ": no puedo guardarla en " + place +
           " (" + reason + ").";
}

std::string noCredentialsIn(std::string_view service, std::string_view folder) {
    return "No encontré credenciales de " + std::string(service) + " en " + std::string(folder) +
           ".";
}

}  // namespace tarvenix::ServiceFaults
