#include "support/x11/XConnection.h"

namespace qnf::test {

bool ConnectToDisplay(const std::string &display, XScreen *out, std::string *error) {
  out->connection = xcb_connect(display.c_str(), &out->number);
  if (xcb_connection_has_error(out->connection)) {
    *error = "no connection to the X display " + display;
    return false;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(out->connection));
  for (int i = 0; i < out->number && screens.rem; ++i) xcb_screen_next(&screens);
  out->screen = screens.data;
  if (!out->screen) {
    *error = "no screen " + std::to_string(out->number) + " on the X display " + display;
    return false;
  }
  return true;
}

}  // namespace qnf::test
