// DecodeHeader and the word and body decoders on any text: no harm, and decoding never makes a
// value longer (every encoded form takes at least as many bytes as what it
// stands for). The pieces of a line with their charsets join to its decoded
// text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/FuzzCheck.h"
#include "engine/Mimeb64.h"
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
  return 0;
}
