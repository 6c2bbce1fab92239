// Address lists as senders and recipients are written in real mail.

#include <string>
#include <vector>

#include "MessageTestUtil.h"
#include "platform/message/AddressList.h"

namespace qnf {
namespace {

struct AddressRow {
  const char *value;
  std::vector<MailAddress> expected;
};

TEST(AddressList, ReadsNamesAndAddresses) {
  const AddressRow rows[] = {
      {"alice@example.org", {{"", "alice@example.org"}}},
      {"Alice <alice@example.org>", {{"Alice", "alice@example.org"}}},
      {"<alice@example.org>", {{"", "alice@example.org"}}},
      {"  Alice   Example  < alice@example.org >  ", {{"Alice Example", "alice@example.org"}}},
      {"\"Doe, John\" <john@example.org>", {{"Doe, John", "john@example.org"}}},
      {"\"Say \\\"hi\\\" \\\\ bye\" <q@example.org>", {{"Say \"hi\" \\ bye", "q@example.org"}}},
      {"john@example.org (John Doe)", {{"John Doe", "john@example.org"}}},
      {"John (the man) Doe <j@example.org>", {{"John Doe", "j@example.org"}}},
      {"(outer (nested) comment) j@example.org", {{"outer (nested) comment", "j@example.org"}}},
      {"John Q. Public <jqp@example.org>", {{"John Q. Public", "jqp@example.org"}}},
      {"<@relay1.example,@relay2.example:user@example.org>", {{"", "user@example.org"}}},
      {"\"quoted local\"@example.org", {{"", "\"quoted local\"@example.org"}}},
      {"a . b @ example . org", {{"", "a.b@example.org"}}},
      {"user@[192.0.2.1]", {{"", "user@[192.0.2.1]"}}},
      {"a@example.org, B <b@example.org>,c@example.org",
       {{"", "a@example.org"}, {"B", "b@example.org"}, {"", "c@example.org"}}},
      {", ,a@example.org,,", {{"", "a@example.org"}}},
      {"Bob <bob@example.net> trailing words, c@example.org", {{"Bob", "bob@example.net"}, {"", "c@example.org"}}},
      {"Broken <a@example.org", {{"Broken", "a@example.org"}}},
      // The text between the brackets as written, only its outer blanks trimmed.
      {"<Undisclosed Recipients@example.com>", {{"", "Undisclosed Recipients@example.com"}}},
      {"Team < two  blanks@example.org >", {{"Team", "two  blanks@example.org"}}},
      {"<\"a>b\"@example.org>", {{"", "\"a>b\"@example.org"}}},
      {"Broken <a b@example.org ", {{"Broken", "a b@example.org"}}},
      {"<<a@example.org>>", {{"", "a@example.org"}}},
      {"no-at-sign", {{"", "no-at-sign"}}},
      {"Name only words", {{"", "Name only words"}}},
      {"<>", {}},
      {"\"\" <>", {}},
      {"(comment only)", {}},
      // A display name with an empty address is kept as written.
      {"Nobody <>", {{"Nobody", ""}}},
      {"Brokers<>", {{"Brokers", ""}}},
      {"Brokers < >, b@example.org", {{"Brokers", ""}, {"", "b@example.org"}}},
      {"\"Brokers\" <>", {{"Brokers", ""}}},
      {"", {}},
      {"   ", {}},
  };
  for (const AddressRow &row : rows) EXPECT_EQ(ParseAddressList(row.value), row.expected) << row.value;
}

// A colon before the angle address of its entry is part of the display
// name; one that a ";" can close, or that no angle address follows, opens a
// group. Each row: the value, the list with groups dropped (as To, Cc and
// Bcc read it), and with their members in place (as From reads it).
struct GroupRow {
  const char *value;
  std::vector<MailAddress> dropped;
  std::vector<MailAddress> members;
};

TEST(AddressList, ColonsInNamesAndGroups) {
  const GroupRow rows[] = {
      // Display names holding a colon.
      {"Weekly: News <news@example.org>", {{"Weekly: News", "news@example.org"}}, {{"Weekly: News", "news@example.org"}}},
      {"Re: your order <orders@shop.example>", {{"Re: your order", "orders@shop.example"}},
       {{"Re: your order", "orders@shop.example"}}},
      {"Re: Fwd: a:b <x@example.org>", {{"Re: Fwd: a:b", "x@example.org"}}, {{"Re: Fwd: a:b", "x@example.org"}}},
      {"Weekly:News<news@example.org>", {{"Weekly:News", "news@example.org"}}, {{"Weekly:News", "news@example.org"}}},
      {"Weekly: News <news@example.org>, b@example.org", {{"Weekly: News", "news@example.org"}, {"", "b@example.org"}},
       {{"Weekly: News", "news@example.org"}, {"", "b@example.org"}}},
      {"a@example.org, Weekly: News <news@example.org>", {{"", "a@example.org"}, {"Weekly: News", "news@example.org"}},
       {{"", "a@example.org"}, {"Weekly: News", "news@example.org"}}},
      {"Weekly: (the list) News <n@example.org>", {{"Weekly: News", "n@example.org"}}, {{"Weekly: News", "n@example.org"}}},
      {"\"Weekly: News\" <n@example.org>", {{"Weekly: News", "n@example.org"}}, {{"Weekly: News", "n@example.org"}}},
      {"n@example.org (Weekly: News)", {{"Weekly: News", "n@example.org"}}, {{"Weekly: News", "n@example.org"}}},
      {"Weekly: <n@example.org>", {{"Weekly:", "n@example.org"}}, {{"Weekly:", "n@example.org"}}},
      // An encoded word is one word, whatever it holds.
      {"=?utf-8?q?Support:_Team?= <help@example.org>", {{"Support: Team", "help@example.org"}},
       {{"Support: Team", "help@example.org"}}},
      {"=?utf-8?q?Sales,_Support;_Team?= <help@example.org>", {{"Sales, Support; Team", "help@example.org"}},
       {{"Sales, Support; Team", "help@example.org"}}},
      {"=?utf-8?q?<Team>?= <help@example.org>", {{"<Team>", "help@example.org"}}, {{"<Team>", "help@example.org"}}},
      {"=?utf-8?B?U3VwcG9ydDogVGVhbQ==?= <help@example.org>", {{"Support: Team", "help@example.org"}},
       {{"Support: Team", "help@example.org"}}},
      // Without an angle address the word is no group's name but part of the address.
      {"=?utf-8?q?Team:?= a@example.org", {{"", "=?utf-8?q?Team:?= a@example.org"}},
       {{"", "=?utf-8?q?Team:?= a@example.org"}}},
      // Groups.
      {"Team: alice@example.org;", {}, {{"", "alice@example.org"}}},
      {"Team: alice@example.org", {}, {{"", "alice@example.org"}}},
      {"Team: alice@example.org (Alice);", {}, {{"Alice", "alice@example.org"}}},
      {"Team (the group): alice@example.org;", {}, {{"", "alice@example.org"}}},
      {"Team: Ann <a@example.org>;", {}, {{"Ann", "a@example.org"}}},
      {"Team: Ann <a@example.org>, b@example.org;", {}, {{"Ann", "a@example.org"}, {"", "b@example.org"}}},
      {"Team: a@example.org, \"B b\" <b@example.org>;", {}, {{"", "a@example.org"}, {"B b", "b@example.org"}}},
      {"Team: a@example.org;, after@example.org", {{"", "after@example.org"}},
       {{"", "a@example.org"}, {"", "after@example.org"}}},
      {"before@example.org, Team: a@example.org; ", {{"", "before@example.org"}},
       {{"", "before@example.org"}, {"", "a@example.org"}}},
      {"Team: Re: Ann <a@example.org>;", {}, {{"Re: Ann", "a@example.org"}}},
      // Groups without members.
      {"undisclosed-recipients:;", {}, {}},
      {"undisclosed-recipients: ;", {}, {}},
      {"undisclosed-recipients:", {}, {}},
      {"Empty:;, after@example.org", {{"", "after@example.org"}}, {{"", "after@example.org"}}},
      {"Empty: ;, Team: a@example.org;", {}, {{"", "a@example.org"}}},
      // Nested groups, which RFC 5322 does not allow but mail carries.
      {"Outer: Inner: a@example.org;;", {}, {{"", "a@example.org"}}},
      {"Outer: Inner: a@example.org; b@example.org;, c@example.org", {{"", "c@example.org"}},
       {{"", "a@example.org"}, {"", "b@example.org"}, {"", "c@example.org"}}},
      {"Outer: Inner: Ann <a@example.org>;;", {}, {{"Inner: Ann", "a@example.org"}}},
      // Colons inside brackets are routes, not groups.
      {"<@relay.example:user@example.org>; x@example.org", {{"", "user@example.org"}, {"", "x@example.org"}},
       {{"", "user@example.org"}, {"", "x@example.org"}}},
  };
  AddressListOptions members;
  members.GroupMembers = true;
  for (const GroupRow &row : rows) {
    EXPECT_EQ(ParseAddressList(row.value), row.dropped) << row.value;
    EXPECT_EQ(ParseAddressList(row.value, members), row.members) << row.value;
  }
}

// The sender: the first mailbox with an address, in a group or not.
TEST(AddressList, SenderIsTheFirstMailboxWithAnAddress) {
  const struct {
    const char *value;
    MailAddress sender;
  } rows[] = {
      {"Weekly: News <news@example.org>", {"Weekly: News", "news@example.org"}},
      {"Team: alice@example.org;", {"", "alice@example.org"}},
      {"Empty:;, Team: Ann <a@example.org>, b@example.org;", {"Ann", "a@example.org"}},
      {"Brokers <>, b@example.org", {"", "b@example.org"}},
      {"Brokers <>", {"Brokers", ""}},
      {"undisclosed-recipients:;", {"", ""}},
      {"", {"", ""}},
      {"=?utf-8?q?Support:_Team?= <help@example.org>", {"Support: Team", "help@example.org"}},
  };
  for (const auto &row : rows) EXPECT_EQ(SenderOf(row.value), row.sender) << row.value;
  EXPECT_EQ(SenderOf("=?utf-8?q?Support:_Team?= <help@example.org>", false),
            (MailAddress{"=?utf-8?q?Support:_Team?=", "help@example.org"}));
}

// Many colons, angle brackets and unfinished encoded words in one value
// read in linear time: none of them makes the reader look ahead again.
TEST(AddressList, LongHostileValuesReadQuickly) {
  std::string colons, words, angles;
  for (int i = 0; i < 200000; ++i) {
    colons += "a: ";
    words += ".=?a?b?x";
    angles += "<a:b;";
  }
  AddressListOptions members;
  members.GroupMembers = true;
  EXPECT_TRUE(ParseAddressList(colons + "x@example.org;").empty());
  EXPECT_EQ(ParseAddressList(colons + "x@example.org;", members), (std::vector<MailAddress>{{"", "x@example.org"}}));
  // The first colon opens the group that ";" closes, the others stand in a name.
  const std::vector<MailAddress> named = ParseAddressList(colons + "<x@example.org>;", members);
  ASSERT_EQ(named.size(), 1u);
  EXPECT_EQ(named[0].Address, "x@example.org");
  EXPECT_EQ(named[0].Name.size(), colons.size() - 4);
  EXPECT_EQ(ParseAddressList(words).size(), 1u);
  EXPECT_EQ(ParseAddressList(angles), (std::vector<MailAddress>{{"", "b;"}}));
}

TEST(AddressList, NamesDecodeEncodedWordsAndKeepRawBytes) {
  const AddressRow rows[] = {
      {"=?utf-8?Q?J=C3=B6rg?= <j@example.org>", {{"J\xc3\xb6rg", "j@example.org"}}},
      {"=?utf-8?Q?A?= =?utf-8?B?Qg==?= <ab@example.org>", {{"AB", "ab@example.org"}}},
      {"\"=?iso-8859-1?Q?Ren=E9?=\" <r@example.fr>", {{"Ren\xe9", "r@example.fr"}}},
      {"\xc4\xe3\xba\xc3 <a@example.cn>", {{"\xc4\xe3\xba\xc3", "a@example.cn"}}},
      {"\xe4" "ddress@ex\xe4mple.org", {{"", "\xe4" "ddress@ex\xe4mple.org"}}},
      {"x@example.org (=?utf-8?Q?Caf=C3=A9?=)", {{"Caf\xc3\xa9", "x@example.org"}}},
  };
  for (const AddressRow &row : rows) EXPECT_EQ(ParseAddressList(row.value), row.expected) << row.value;
}

}  // namespace
}  // namespace qnf
