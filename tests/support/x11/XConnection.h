#pragma once
// Opening a connection of one's own to an X display, as every X client of
// the tests does: the connection and the screen the display name selects.

#include <xcb/xcb.h>

#include <string>

namespace qnf::test {

struct XScreen {
  xcb_connection_t *connection = nullptr;  // the caller disconnects it, also on failure
  xcb_screen_t *screen = nullptr;
  int number = 0;
};

// False with the reason in *error when the display cannot be reached; the
// connection is then still set, for the caller's disconnect.
bool ConnectToDisplay(const std::string &display, XScreen *out, std::string *error);

}  // namespace qnf::test
