#include "credentials/service_request.h"

#include <string>

namespace tarvenix {

HttpOutcome askService(const Platform& platform, const HttpRequest& request,
                       std::string_view what) {
    HttpOutcome outcome;
    outcome.response = platform.http.send(request, &outcome.failure);
    if (!outcome.response) {
        platform.diagnostics.debug(std::string(what) + ": " +
                                   exchangeStatusText(0, outcome.failure));
    }
    return outcome;
}

}  // namespace tarvenix
