// The steps a mailbox check takes with a mail client, for the client fuzz
// targets: connect, count, then for the first messages header, size,
// message and deletion, and the end of the session. As in the check, a
// step that fails with NetError is passed over (its text kept) and the
// session goes on while the client is connected; a failed connection ends
// it at once.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct CheckSteps {
  static constexpr std::int64_t kMessages = 3;

  std::function<void()> Connect;
  std::function<std::int64_t()> Count;
  std::function<void(std::int64_t)> Header;
  std::function<void(std::int64_t)> Size;
  std::function<void(std::int64_t)> Message;
  std::function<void(std::int64_t)> Delete;
  std::function<void()> End;  // never throws
  std::function<bool()> Connected;

  // Runs the steps; the texts of the NetErrors they threw, in order. The
  // client is not connected afterwards.
  std::vector<std::string> Run() const;
};
