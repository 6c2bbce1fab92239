// The server side of one session, replayed over a socketpair for a fuzz
// target: a thread writes the given octets to its end, whatever the client
// sends meanwhile, then shuts its end for writing, so the client's next
// read past the last octet sees the close. What the client writes is read
// and dropped all along: its writes never block, and neither side waits on
// the other for ever.
#pragma once

#include <string_view>
#include <thread>

class ReplayedServer {
 public:
  // Starts the feeding thread. `octets` must outlive this object. Aborts
  // when no socketpair can be made.
  explicit ReplayedServer(std::string_view octets);
  // Ends the feed, wherever it stands, and joins the thread.
  ~ReplayedServer();
  ReplayedServer(const ReplayedServer &) = delete;
  ReplayedServer &operator=(const ReplayedServer &) = delete;

  // The client's end, to be taken over (TcpSocket::Adopt): the taker closes
  // it. -1 once taken.
  int TakeClientEnd();

 private:
  void Feed();

  const std::string_view octets_;
  int serverEnd_ = -1;
  int clientEnd_ = -1;
  std::thread feeder_;
};
