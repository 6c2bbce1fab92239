// DecodeHeader and the word and body decoders on any text: no harm, and decoding never makes a
// value longer (every encoded form takes at least as many bytes as what it
// stands for). The pieces of a line with their charsets join to its decoded
// text. The address and date readers take any value too: no name or
// address is longer than the value, the sender is one of the mailboxes,
// and a date is 0 or a day count from 1900 to 9999 (a zone aside).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/FuzzCheck.h"
#include "engine/Mimeb64.h"
#include "platform/message/AddressList.h"
#include "platform/message/MailDate.h"
#include "platform/message/MimeDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string_view value(reinterpret_cast<const char *>(data), size);
  const std::string decoded = qnf::DecodeHeader(value);
  FUZZ_CHECK(decoded.size() <= value.size());
  const std::string words = qnf::DecodeEncodedWords(value);
  FUZZ_CHECK(words.size() <= value.size());
  std::string joined;
  for (const qnf::HeaderRun &run : qnf::EncodedWordRuns(value)) joined += run.Octets;
  FUZZ_CHECK(joined == words);
  FUZZ_CHECK(qnf::DecodeBase64Body(value).size() <= value.size());
  FUZZ_CHECK(qnf::DecodeQuotedPrintableBody(value).size() <= value.size());

  qnf::AddressListOptions members;
  members.GroupMembers = true;
  const std::vector<qnf::MailAddress> listed = qnf::ParseAddressList(value, members);
  FUZZ_CHECK(qnf::ParseAddressList(value).size() <= listed.size());
  for (const qnf::MailAddress &address : listed)
    FUZZ_CHECK(address.Name.size() <= value.size() && address.Address.size() <= value.size());
  const qnf::MailAddress sender = qnf::SenderOf(value);
  bool found = sender.Name.empty() && sender.Address.empty();
  for (const qnf::MailAddress &address : listed)
    found = found || (address.Name == sender.Name && address.Address == sender.Address);
  FUZZ_CHECK(found);
  const double date = qnf::ParseMailDate(value);
  FUZZ_CHECK(date == 0 || (date > 0 && date < 2958470));  // 9999-12-31 is day 2958465, a zone moves it
  return 0;
}
