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
      {"Nobody <>", {}},
      {"", {}},
      {"   ", {}},
  };
  for (const AddressRow &row : rows) EXPECT_EQ(ParseAddressList(row.value), row.expected) << row.value;
}

TEST(AddressList, GroupsGiveNoRecipients) {
  const AddressRow rows[] = {
      {"undisclosed-recipients:;", {}},
      {"undisclosed-recipients: ;", {}},
      {"Team: a@example.org, \"B b\" <b@example.org>;", {}},
      {"Team: a@example.org;, after@example.org", {{"", "after@example.org"}}},
      {"before@example.org, Team: a@example.org; ", {{"", "before@example.org"}}},
      {"Empty:;, after@example.org", {{"", "after@example.org"}}},
      {"Unclosed: a@example.org", {}},
  };
  for (const AddressRow &row : rows) EXPECT_EQ(ParseAddressList(row.value), row.expected) << row.value;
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
