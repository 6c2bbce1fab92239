// The POP3 client over a replayed server side of a session (see
// support/ReplayInput.h), driven through the steps of a mailbox check
// (support/CheckSteps.h): USER and PASS, STAT, then TOP, LIST, RETR and
// DELE for a few messages, and QUIT with its reply awaited. Checked on
// every error: no form of the password in its text (support/SecretCheck.h),
// one line of bounded length; and what is fetched stays within the limit,
// in lines that end in CR LF. The session runs with a password holding a
// quote, a backslash and an 8-bit octet, with a short one the input
// chooses, and with a decoy that gives the texts unmasked.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/Pop3Client.h"
#include "support/CheckSteps.h"
#include "support/FuzzCheck.h"
#include "support/ReplayInput.h"
#include "support/ReplayedServer.h"
#include "support/SecretCheck.h"

namespace {

using namespace qnf;

// Small, so that a message over the limit fits in a small input.
constexpr std::size_t kMaxMessage = 2048;
const std::string kPassword = "p4\"ss\\w\xe9rd";
// The octets of the short passwords: the protocol's own, the ones quoting
// escapes, an 8-bit one; not "*", the mask. POP3 cannot send a line break.
constexpr std::string_view kShortOctets = "aOK +-.E1\"\\\xe9:[R0]";

void CheckFetched(const std::string &text) {
  FUZZ_CHECK(text.size() <= kMaxMessage);
  FUZZ_CHECK(text.empty() || (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0));
}

std::vector<std::string> RunSession(const std::string &served, const std::string &password) {
  ReplayedServer server(served);
  Pop3Client client;  // closes its end before the server joins its thread
  client.Username = "alice";
  client.Password = password;
  client.MaxMessageOctets = kMaxMessage;
  CheckSteps steps;
  steps.Connect = [&] { client.ConnectOver(server.TakeClientEnd()); };
  steps.Count = [&] { return client.MessageCount(); };
  steps.Header = [&](std::int64_t k) { CheckFetched(client.RetrieveHeader(k)); };
  steps.Size = [&](std::int64_t k) { FUZZ_CHECK(client.MessageSize(k) >= -1); };
  steps.Message = [&](std::int64_t k) {
    std::string message;
    if (client.Retrieve(k, message)) CheckFetched(message);
  };
  steps.Delete = [&](std::int64_t k) { client.Delete(k); };
  steps.End = [&] { client.QuitAndConfirm(); };
  steps.Connected = [&] { return client.Connected(); };
  return steps.Run();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  ReplayInput input;
  if (!input.Read(data, size)) return 0;
  const std::string &served = input.ServerOctets();
  // The same session with a password the server never echoes: its texts,
  // unmasked, tell what the others may show.
  const std::string decoy = SecretCheck::Decoy(served, false);
  const std::vector<std::string> truth =
      decoy.empty() ? std::vector<std::string>() : RunSession(served, decoy);
  for (const std::string &password : {kPassword, input.ShortPassword(kShortOctets)})
    SecretCheck({password}).Check(RunSession(served, password), decoy.empty() ? nullptr : &truth);
  return 0;
}
