/*
 * Checks the list step of the classification, which judges a message by its sender address alone.
 * One table sets the address directly and varies the friend and rejecting lists. The other parses
 * whole messages, so it also covers how the address is taken from the From header, and then runs
 * list, language and score steps in sequence to show that an ordinary note from such a sender is
 * not spam.
 */
#include "engine/ListVerdict.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "engine/LanguageVerdict.h"
#include "engine/ScoreVerdict.h"

namespace qnf {
namespace {

struct ListCase {
  const char *Name;
  std::string Sender;
  std::vector<std::string> Friends;
  std::vector<std::string> Rejecting;
  Verdict Expected;
};

void PrintTo(const ListCase &c, std::ostream *out) { *out << c.Name; }

class ListVerdictCases : public ::testing::TestWithParam<ListCase> {};

TEST_P(ListVerdictCases, JudgesTheSender) {
  const ListCase &c = GetParam();
  MailMessage message;
  // Sets the parsed address directly, so these rows don't depend on header parsing.
  message.From.Address = c.Sender;
  EXPECT_EQ(ListVerdict(message, c.Friends, c.Rejecting), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Senders, ListVerdictCases,
    ::testing::Values(
        ListCase{"NoAt", "postmaster", {"postmaster"}, {}, vdSpam},
        ListCase{"AtLast", "user@", {"user@"}, {}, vdSpam},
        ListCase{"NoSender", "", {""}, {}, vdSpam},
        ListCase{"DirectoryName", "Alice Smith", {}, {}, vdSpam},
        ListCase{"NotListed", "a@mail.test", {"b@mail.test"}, {"other.test"}, vdUndecided},
        ListCase{"FriendByAddress", "A@Mail.Test", {"a@mail.test"}, {}, vdKeep},
        ListCase{"FriendByDomain", "a@mail.test", {"MAIL.TEST"}, {}, vdKeep},
        ListCase{"FriendWithLeadingBlank", "a@mail.test", {" mail.test"}, {}, vdUndecided},
        ListCase{"WholeLineOnly", "a@mail.test", {"mail.tes", "ail.test", "a@mail.test2"}, {}, vdUndecided},
        ListCase{"NoSubdomainMatch", "a@eu.mail.test", {"mail.test"}, {}, vdUndecided},
        ListCase{"TwoAts", "a@b@mail.test", {"mail.test"}, {}, vdUndecided},
        ListCase{"TwoAtsDomainKeepsSecondAt", "a@b@mail.test", {"b@mail.test"}, {}, vdKeep},
        ListCase{"RejectedByAddress", "a@mail.test", {}, {"A@MAIL.TEST"}, vdSpam},
        ListCase{"RejectedByDomain", "a@mail.test", {}, {"mail.test"}, vdSpam},
        ListCase{"FriendWinsOverRejecting", "a@mail.test", {"a@mail.test"}, {"a@mail.test"}, vdKeep},
        ListCase{"FriendDomainWinsOverRejectedAddress", "a@mail.test", {"mail.test"}, {"a@mail.test"}, vdKeep},
        ListCase{"EmptyEntryMatchesNothing", "a@mail.test", {""}, {""}, vdUndecided},
        ListCase{"HighBytesCompareExactly", "\xe9@mail.test", {"\xc9@mail.test"}, {}, vdUndecided}),
    [](const ::testing::TestParamInfo<ListCase> &info) { return std::string(info.param.Name); });


// Senders as mail writes them, each in the From header of a plain note: the
// sender the list step reads, its verdict with empty lists and with the
// sender's domain in either list, and the whole classification's verdict.
struct SenderForm {
  const char *Name;
  const char *From;
  // The address expected after parsing, without display name, comment or group name.
  const char *Sender;
};

void PrintTo(const SenderForm &c, std::ostream *out) { *out << c.Name; }

class SenderForms : public ::testing::TestWithParam<SenderForm> {};

// Everything but the From value is fixed and ordinary, so a differing verdict between rows can
// only come from the sender. The blank line after Content-Type ends the headers.
MailMessage PlainNote(const std::string &from) {
  MailMessage message;
  message.LoadMessage("From: " + from +
                      "\r\nTo: bob@home.test\r\nSubject: Notes from the meeting\r\n"
                      "Date: Tue, 04 Jun 2024 10:15:00 +0000\r\nMessage-Id: <note.1@example.org>\r\n"
                      "Content-Type: text/plain; charset=us-ascii\r\n\r\n"
                      "Hi Bob,\r\nthe notes are on the wiki page.\r\nAlice\r\n");
  return message;
}

// Whether the classification deletes the message: list, language rules
// (all four on, as at first run), then the score.
bool ClassifiedAsSpam(const MailMessage &message) {
  const Verdict listed = ListVerdict(message, {}, {});
  // A list verdict is final: vdKeep returns false here and skips the later steps. Only an
  // undecided message goes on to the language rules and then the score.
  if (listed != vdUndecided) return listed == vdSpam;
  if (LanguageVerdict(message, LanguageRules::FirstRun()) == vdSpam) return true;
  const std::atomic<bool> terminated{false};
  return ScoreVerdict(message, {}, "bob@home.test", terminated, nullptr) == vdSpam;
}

TEST_P(SenderForms, AreReadAndJudgedByTheirMailbox) {
  const SenderForm &c = GetParam();
  const MailMessage message = PlainNote(c.From);
  EXPECT_EQ(message.From.Address, c.Sender);
  const std::string domain = std::string(c.Sender).substr(std::string(c.Sender).find('@') + 1);
  EXPECT_EQ(ListVerdict(message, {}, {}), vdUndecided);
  EXPECT_EQ(ListVerdict(message, {domain}, {}), vdKeep);
  EXPECT_EQ(ListVerdict(message, {}, {domain}), vdSpam);
  EXPECT_FALSE(ClassifiedAsSpam(message));
}

INSTANTIATE_TEST_SUITE_P(
    Froms, SenderForms,
    ::testing::Values(
        SenderForm{"ColonInName", "Weekly: News <news@example.org>", "news@example.org"},
        SenderForm{"ReplyPrefixInName", "Re: your order <orders@shop.example>", "orders@shop.example"},
        SenderForm{"TwoColonsInName", "Re: Fwd: Weekly: News <news@example.org>", "news@example.org"},
        SenderForm{"EncodedWordWithColon", "=?utf-8?q?Support:_Team?= <help@example.org>", "help@example.org"},
        SenderForm{"EncodedWordWithCommaAndSemicolon", "=?utf-8?q?Sales,_Support;_Team?= <help@example.org>",
                   "help@example.org"},
        SenderForm{"QuotedNameWithColon", "\"Weekly: News\" <news@example.org>", "news@example.org"},
        SenderForm{"CommentWithColon", "news@example.org (Weekly: News)", "news@example.org"},
        SenderForm{"Group", "Team: alice@example.org;", "alice@example.org"},
        SenderForm{"GroupUnclosed", "Team: alice@example.org", "alice@example.org"},
        SenderForm{"GroupWithAngleMembers", "Team: Alice <alice@example.org>, Bob <bob@example.net>;",
                   "alice@example.org"},
        SenderForm{"EmptyGroupThenMailbox", "Nobody:;, alice@example.org", "alice@example.org"},
        SenderForm{"NestedGroup", "Outer: Inner: alice@example.org;;", "alice@example.org"},
        SenderForm{"EmptyAddressThenMailbox", "Brokers <>, alice@example.org", "alice@example.org"}),
    [](const ::testing::TestParamInfo<SenderForm> &info) { return std::string(info.param.Name); });

// Forms that still name no sender stay spam by the list step.
TEST(SenderForms, WithoutAnAddressStaySpam) {
  for (const char *from : {"Brokers <>", "\"\" <>", "undisclosed-recipients:;", "Team: ;", "postmaster"}) {
    const MailMessage message = PlainNote(from);
    // The friend list holds an empty entry on purpose: a sender that parses to an empty address
    // must not match it and be kept.
    EXPECT_EQ(ListVerdict(message, {""}, {}), vdSpam) << from;
  }
}

}  // namespace
}  // namespace qnf
