#include "app/x_display.h"

#include <xcb/xcb.h>

namespace tarvenix {

bool xDisplayAnswers(const std::string& display) {
    if (display.empty()) return false;
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    // xcb_connect never returns null: a failure is a connection object in an error state.
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

}  // namespace tarvenix
