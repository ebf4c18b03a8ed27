#pragma once

#include <string>

namespace tarvenix {

// Whether an X server accepts a client on `display` (a DISPLAY value): the connection, its
// handshake and the authorisation all succeed. The connection is closed again at once.
bool xDisplayAnswers(const std::string& display);

}  // namespace tarvenix
