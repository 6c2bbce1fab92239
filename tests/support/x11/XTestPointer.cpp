#include "support/x11/XTestPointer.h"

#include <xcb/xtest.h>

#include "support/x11/XConnection.h"

#include <cstdlib>
#include <memory>

namespace qnf::test {

XTestPointer::~XTestPointer() {
  if (connection_) xcb_disconnect(connection_);
}

bool XTestPointer::Open(const std::string &display, std::string *error) {
  XScreen opened;
  const bool connected = ConnectToDisplay(display, &opened, error);
  connection_ = opened.connection;
  if (!connected) return false;
  root_ = opened.screen->root;
  std::unique_ptr<xcb_test_get_version_reply_t, decltype(&std::free)> version(
      xcb_test_get_version_reply(connection_, xcb_test_get_version(connection_, 2, 2), nullptr), &std::free);
  if (!version) {
    *error = "the X display " + display + " has no XTEST extension";
    return false;
  }
  return true;
}

void XTestPointer::Fake(std::uint8_t type, std::uint8_t detail, int x, int y) {
  xcb_test_fake_input(connection_, type, detail, XCB_CURRENT_TIME, root_, static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), 0);
}

void XTestPointer::Sync() {
  std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

void XTestPointer::MoveTo(int x, int y) {
  // Detail 0: x and y are absolute, on the root window given.
  Fake(XCB_MOTION_NOTIFY, 0, x, y);
  Sync();
}

void XTestPointer::Click(int button) {
  Fake(XCB_BUTTON_PRESS, static_cast<std::uint8_t>(button));
  Fake(XCB_BUTTON_RELEASE, static_cast<std::uint8_t>(button));
  Sync();
}

void XTestPointer::DoubleClick(int button) {
  for (int i = 0; i < 2; ++i) {
    Fake(XCB_BUTTON_PRESS, static_cast<std::uint8_t>(button));
    Fake(XCB_BUTTON_RELEASE, static_cast<std::uint8_t>(button));
  }
  Sync();
}

}  // namespace qnf::test
