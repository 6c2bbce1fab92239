// The IMAP4 client over a replayed server side of a session (see
// support/ReplayInput.h), driven through the steps of a mailbox check
// (support/CheckSteps.h): the greeting and LOGIN, SELECT, then the FETCH of
// the header (with the UID and flags), the size and the message and the
// STORE of the deletion flag for a few messages (one alone, then the ones
// met so far by UID, as a batch), and LOGOUT with a short limit on its
// reply. Checked
// on every error: no form of the password in its text
// (support/SecretCheck.h), as typed or escaped as a quoted string carries
// it, one line of bounded length; and what is fetched stays within the
// limit. The session runs with a password holding a quote, a backslash and
// an 8-bit octet (a literal on the wire), with a short one the input
// chooses (an atom, a quoted string or a literal), and with decoys that
// give the texts unmasked.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/Imap4Client.h"
#include "support/CheckSteps.h"
#include "support/FuzzCheck.h"
#include "support/ReplayInput.h"
#include "support/ReplayedServer.h"
#include "support/SecretCheck.h"

namespace {

using namespace qnf;
using namespace std::chrono_literals;

// Small, so that a literal over the limit fits in a small input.
constexpr std::uint64_t kMaxLiteral = 2048;
const std::string kPassword = "p4\"ss\\w\xe9rd";
// The octets of the short passwords: the protocol's own, the ones a quoted
// string escapes, line breaks and an 8-bit octet (sent as a literal); not
// "*", the mask.
constexpr std::string_view kShortOctets = "aOK +\"\\\xe9\r\n(){}1NA]";

// The password as a quoted string carries it, without the quotes.
std::string Escaped(const std::string &password) {
  std::string escaped;
  for (char c : password) {
    if (c == '"' || c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

std::vector<std::string> RunSession(const std::string &served, const std::string &password) {
  ReplayedServer server(served);
  Imap4Client client;  // closes its end before the server joins its thread
  client.Username = "alice";
  client.Password = password;
  client.MaxLiteralOctets = kMaxLiteral;
  // A quoted string keeps at most twice the literal limit in one response.
  auto checkFetched = [](const std::string &text) { FUZZ_CHECK(text.size() <= 2 * kMaxLiteral); };
  CheckSteps steps;
  steps.Connect = [&] { client.ConnectOver(server.TakeClientEnd()); };
  steps.Count = [&] { return client.Select("INBOX"); };
  // With the UID and the flags, as the check asks for the header.
  std::vector<std::int64_t> uids;
  client.OnExpunge = [](std::int64_t number) { FUZZ_CHECK(number > 0); };
  steps.Header = [&](std::int64_t k) {
    bool deleted = false;
    std::int64_t uid = 0;
    checkFetched(client.FetchHeader(k, &deleted, &uid));
    FUZZ_CHECK(uid == -1 || (uid > 0 && uid <= 0xffffffffLL));
    uids.push_back(uid > 0 ? uid : k);
  };
  steps.Size = [&](std::int64_t k) { FUZZ_CHECK(client.FetchSize(k) >= -1); };
  steps.Message = [&](std::int64_t k) { checkFetched(client.FetchMessage(k)); };
  // One message alone, then the ones met so far together by UID, as a
  // batch of the check flags them.
  steps.Delete = [&](std::int64_t k) {
    if (k == 1) {
      client.StoreDeleted(k);
      return;
    }
    FUZZ_CHECK(client.StoreDeletedSet(uids, true).size() == uids.size());
  };
  steps.End = [&] { client.Logout(50ms); };
  steps.Connected = [&] { return client.Connected(); };
  return steps.Run();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  ReplayInput input;
  if (!input.Read(data, size)) return 0;
  const std::string &served = input.ServerOctets();
  // The same session with a password the server never echoes, sent the
  // same way (a literal or not): its texts, unmasked, tell what the others
  // may show. One for each way, made when first needed.
  std::optional<std::vector<std::string>> truths[2];
  for (const std::string &password : {kPassword, input.ShortPassword(kShortOctets)}) {
    const bool literal = Imap4Client::FormOf(password) == Imap4Client::StringForm::Literal;
    std::optional<std::vector<std::string>> &truth = truths[literal];
    const std::string decoy = SecretCheck::Decoy(served, literal);
    if (!truth && !decoy.empty()) truth = RunSession(served, decoy);
    SecretCheck({password, Escaped(password)})
        .Check(RunSession(served, password), truth ? &*truth : nullptr);
  }
  return 0;
}
