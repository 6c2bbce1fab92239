#include "engine/ListVerdict.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace
}  // namespace qnf
