// The message object and the whole classification on any message: it
// loads without harm and within its limits, saves and loads back equal in
// every field, and each classification step gives a verdict it may give.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/FuzzCheck.h"
#include "engine/LanguageVerdict.h"
#include "engine/ListVerdict.h"
#include "engine/ScoreVerdict.h"
#include "platform/message/HtmlCharset.h"
#include "platform/message/MailMessage.h"

namespace {

using namespace qnf;

bool SameAddresses(const std::vector<MailAddress> &a, const std::vector<MailAddress> &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].Name != b[i].Name || a[i].Address != b[i].Address) return false;
  return true;
}

bool SameParts(const std::vector<MessagePart> &a, const std::vector<MessagePart> &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].PartKind != b[i].PartKind || a[i].ContentType != b[i].ContentType || a[i].CharSet != b[i].CharSet ||
        a[i].FileName != b[i].FileName || a[i].Body != b[i].Body)
      return false;
  return true;
}

void CheckSameMessage(const MailMessage &a, const MailMessage &b) {
  FUZZ_CHECK(a.Headers == b.Headers);
  FUZZ_CHECK(a.From.Name == b.From.Name && a.From.Address == b.From.Address);
  FUZZ_CHECK(SameAddresses(a.Recipients, b.Recipients));
  FUZZ_CHECK(SameAddresses(a.CcList, b.CcList));
  FUZZ_CHECK(SameAddresses(a.BccList, b.BccList));
  FUZZ_CHECK(a.Subject == b.Subject);
  FUZZ_CHECK(a.Date == b.Date);
  FUZZ_CHECK(a.MsgId == b.MsgId);
  FUZZ_CHECK(a.CharSet == b.CharSet);
  FUZZ_CHECK(a.ContentType == b.ContentType);
  FUZZ_CHECK(a.Body == b.Body);
  FUZZ_CHECK(SameParts(a.MessageParts, b.MessageParts));
  FUZZ_CHECK(a.RawBody() == b.RawBody());
}

// The bytes of the body text and of every part's lines, line ends not counted.
size_t TextSize(const MailMessage &m) {
  size_t size = 0;
  for (const std::string &line : m.Body) size += line.size();
  for (const MessagePart &part : m.MessageParts)
    for (const std::string &line : part.Body) size += line.size();
  return size;
}

bool IsVerdict(Verdict verdict) { return verdict == vdKeep || verdict == vdSpam || verdict == vdUndecided; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  MailMessage message;
  message.LoadMessage(std::string(reinterpret_cast<const char *>(data), size));
  // What lies past the limits stays as raw text, but within bounds: one raw
  // remainder per nesting level at most, and every text taken from its own
  // piece of the body, so all of it together is no larger than the body.
  FUZZ_CHECK(message.MessageParts.size() <= MailMessage::kMaxParts + MailMessage::kMaxNestingDepth);
  FUZZ_CHECK(TextSize(message) <= message.RawBody().size());

  MailMessage again;
  again.LoadMessage(message.SaveToString());
  CheckSameMessage(message, again);

  // A text part's own meta charset is a piece of its text.
  for (const MessagePart &part : message.MessageParts) {
    std::string text;
    for (const std::string &line : part.Body) text += line + "\n";
    FUZZ_CHECK(HtmlMetaCharset(text, [](std::string_view) { return true; }).size() <= text.size());
  }

  static const std::vector<std::string> friends = {"example.org", "friend@example.net", ""};
  static const std::vector<std::string> rejecting = {"spam.example", "bulk@example.com"};
  const Verdict listed = ListVerdict(message, friends, rejecting);
  FUZZ_CHECK(IsVerdict(listed));
  FUZZ_CHECK(LanguageVerdict(message, LanguageRules::FirstRun()) != vdKeep);

  static const std::vector<std::string> filters = {"free", "(w+)+x", "[unclosed", "", "^Re: .*$"};
  const std::atomic<bool> terminated{false};
  ScoreDetails details;
  const Verdict scored = ScoreVerdict(message, filters, "me@example.org", terminated, &details);
  FUZZ_CHECK(scored == vdSpam || scored == vdUndecided);
  FUZZ_CHECK((scored == vdSpam) == (static_cast<double>(details.Score) > kSpamThreshold));
  // The pre-filter only skips rows that cannot match.
  ScoreDetails unfiltered;
  ScoreOptions everyRow;
  everyRow.Prefilter = false;
  FUZZ_CHECK(ScoreVerdict(message, filters, "me@example.org", terminated, &unfiltered, everyRow) == scored);
  FUZZ_CHECK(unfiltered.Score == details.Score && unfiltered.Hits.size() == details.Hits.size());
  return 0;
}
