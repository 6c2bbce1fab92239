#include "support/x11/TrayHost.h"

#include "support/x11/XConnection.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace qnf::test {

namespace {

constexpr int kStripX = 1000, kStripY = 0, kSlot = 24, kSlots = 8;
constexpr std::uint32_t kRequestDock = 0;         // SYSTEM_TRAY_REQUEST_DOCK
constexpr std::uint32_t kEmbeddedNotify = 0;      // XEMBED_EMBEDDED_NOTIFY

void SendClientMessage(xcb_connection_t *c, xcb_window_t to, xcb_window_t about, xcb_atom_t type,
                       std::uint32_t mask, std::uint32_t d0, std::uint32_t d1, std::uint32_t d2,
                       std::uint32_t d3 = 0) {
  xcb_client_message_event_t event;
  std::memset(&event, 0, sizeof event);
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = about;
  event.type = type;
  event.data.data32[0] = d0;
  event.data.data32[1] = d1;
  event.data.data32[2] = d2;
  event.data.data32[3] = d3;
  xcb_send_event(c, 0, to, mask, reinterpret_cast<const char *>(&event));
}

}  // namespace

TrayHost::~TrayHost() {
  if (thread_.joinable()) {
    // The serving thread waits in xcb_wait_for_event: wake it with a
    // message of our own to the strip.
    SendClientMessage(connection_, strip_, strip_, quit_, XCB_EVENT_MASK_NO_EVENT, 0, 0, 0);
    xcb_flush(connection_);
    thread_.join();
  }
  if (connection_) xcb_disconnect(connection_);
}

xcb_atom_t TrayHost::Atom(const char *name) {
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, std::strlen(name), name), nullptr),
      &std::free);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

bool TrayHost::Start(const std::string &display, std::string *error) {
  XScreen opened;
  const bool connected = ConnectToDisplay(display, &opened, error);
  connection_ = opened.connection;
  if (!connected) return false;
  const int screenNumber = opened.number;
  xcb_screen_t *screen = opened.screen;
  root_ = screen->root;

  strip_ = xcb_generate_id(connection_);
  const std::uint32_t values[] = {screen->black_pixel, 1, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
  xcb_create_window(connection_, XCB_COPY_FROM_PARENT, strip_, root_, kStripX, kStripY, kSlot * kSlots, kSlot, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
  xcb_map_window(connection_, strip_);

  const std::string selectionName = "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber);
  const xcb_atom_t selection = Atom(selectionName.c_str());
  const xcb_atom_t manager = Atom("MANAGER");
  opcode_ = Atom("_NET_SYSTEM_TRAY_OPCODE");
  xembed_ = Atom("_XEMBED");
  quit_ = Atom("QNF_TRAY_HOST_QUIT");
  xcb_set_selection_owner(connection_, strip_, selection, XCB_CURRENT_TIME);
  std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
      xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, selection), nullptr),
      &std::free);
  if (!owner || owner->owner != strip_) {
    *error = "another notification area holds " + selectionName;
    return false;
  }
  // Clients that started before the tray learn of it from this broadcast.
  SendClientMessage(connection_, root_, root_, manager, XCB_EVENT_MASK_STRUCTURE_NOTIFY, XCB_CURRENT_TIME,
                    selection, strip_);
  xcb_flush(connection_);
  thread_ = std::thread([this] { Serve(); });
  return true;
}

void TrayHost::Serve() {
  while (xcb_generic_event_t *event = xcb_wait_for_event(connection_)) {
    std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) continue;
    const auto *message = reinterpret_cast<xcb_client_message_event_t *>(event);
    if (message->type == quit_) return;
    if (message->type == opcode_ && message->format == 32 && message->data.data32[1] == kRequestDock)
      Dock(message->data.data32[2]);
  }
}

void TrayHost::Dock(xcb_window_t icon) {
  std::size_t slot;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    slot = icons_.size() % kSlots;
  }
  xcb_reparent_window(connection_, icon, strip_, static_cast<std::int16_t>(slot * kSlot + 1), 1);
  const std::uint32_t size[] = {kSlot - 2, kSlot - 2};
  xcb_configure_window(connection_, icon, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
  xcb_map_window(connection_, icon);
  SendClientMessage(connection_, icon, icon, xembed_, XCB_EVENT_MASK_NO_EVENT, XCB_CURRENT_TIME, kEmbeddedNotify, 0,
                    strip_);
  // Round trip: the icon is in place before anyone is told it docked.
  std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  std::lock_guard<std::mutex> lock(mutex_);
  icons_.push_back(icon);
  docked_.notify_all();
}

bool TrayHost::WaitDocked(std::size_t count, std::chrono::milliseconds limit, xcb_window_t *window) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!docked_.wait_for(lock, limit, [&] { return icons_.size() >= count; })) return false;
  *window = icons_.back();
  return true;
}

bool TrayHost::IconCentre(xcb_window_t window, int *x, int *y) {
  std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
      xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr), &std::free);
  if (!geometry) return false;
  std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> onScreen(
      xcb_translate_coordinates_reply(connection_,
                                      xcb_translate_coordinates(connection_, window, root_,
                                                                static_cast<std::int16_t>(geometry->width / 2),
                                                                static_cast<std::int16_t>(geometry->height / 2)),
                                      nullptr),
      &std::free);
  if (!onScreen) return false;
  *x = onScreen->dst_x;
  *y = onScreen->dst_y;
  return true;
}

}  // namespace qnf::test
