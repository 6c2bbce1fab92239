#pragma once
// A notification area of the test's own on an X display: it owns the
// _NET_SYSTEM_TRAY_S<screen> selection, announces itself with MANAGER and
// docks every icon that asks (SYSTEM_TRAY_REQUEST_DOCK) by reparenting the
// icon's window into its own and telling it so (XEmbed). Icons sit side by
// side in a strip at the top right of the screen.
//
// The requests are served on a thread of the host's own, with a connection
// of its own; the accessors may be called from any thread.

#include <xcb/xcb.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qnf::test {

class TrayHost {
 public:
  TrayHost() = default;
  ~TrayHost();
  TrayHost(const TrayHost &) = delete;
  TrayHost &operator=(const TrayHost &) = delete;

  // Connects to `display`, takes the selection and starts serving. False
  // with the reason in *error (no connection, or another tray holds the
  // selection). Call once.
  bool Start(const std::string &display, std::string *error);

  // Waits until at least `count` icons have docked since the start; false
  // when `limit` passed first. *window is then the window of the last one.
  bool WaitDocked(std::size_t count, std::chrono::milliseconds limit, xcb_window_t *window);
  // The centre of a docked icon's window in screen coordinates; false when
  // the window is gone.
  bool IconCentre(xcb_window_t window, int *x, int *y);

 private:
  void Serve();
  void Dock(xcb_window_t icon);
  xcb_atom_t Atom(const char *name);

  xcb_connection_t *connection_ = nullptr;
  xcb_window_t root_ = 0;
  xcb_window_t strip_ = 0;
  xcb_atom_t opcode_ = 0, xembed_ = 0, quit_ = 0;
  std::thread thread_;

  std::mutex mutex_;
  std::condition_variable docked_;
  std::vector<xcb_window_t> icons_;  // every icon docked, in order
};

}  // namespace qnf::test
