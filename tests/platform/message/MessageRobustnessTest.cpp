// Mutated sample messages, from a fixed seed: loading must never crash,
// hang or break the limits, and every message must save and load back
// unchanged. Run under AddressSanitizer/UBSan in CI.

#include <random>
#include <string>
#include <vector>

#include "MessageTestUtil.h"
#include "engine/Mimeb64.h"
#include "platform/message/AddressList.h"
#include "platform/message/ContentField.h"
#include "platform/message/MailDate.h"

namespace qnf {
namespace {

// Feeds damaged messages to the loader and random bytes through the body decoders. Mutator starts
// from one of these samples and applies a few random edits, many of them with pieces from kTokens.
// The main test loads the result, checks its limits, saves it, loads it again and compares the two
// objects. The second test encodes random bytes with the encoders here, breaks the text at random
// places and expects the decoders to give the bytes back. All random choices come from seeded
// generators, so a failing input comes up again on the next run.
const char *const kSamples[] = {"plain.eml",    "quoted-printable.eml", "base64.eml",   "alternative.eml",
                                "nested.eml",   "non-text.eml",         "folded.eml",   "raw-8bit.eml",
                                "no-date.eml",  "group.eml"};

// Pieces that make the readers take their less travelled paths.
const std::vector<std::string> kTokens = {"\r\n", "\n", "\r", "\r\n\r\n", " ", "\t", ":", ";", ",", "<", ">", "\"", "\\",
                               "(", ")", "((", "=", "=?", "?=", "?Q?", "?B?", "=?utf-8?B?", "=?x?Q?=E9_", "==",
                               "--", "--outer", "--outer--", "--==alt==", "--==alt==--", "--outer-inner\r\n",
                               "boundary=", "boundary=\"\"", "Content-Type: multipart/mixed; boundary=outer\r\n",
                               "Content-Transfer-Encoding: base64\r\n", "Content-Transfer-Encoding: quoted-printable\r\n",
                               "Content-Disposition: attachment; filename*0*=x''%41; filename*1=b\r\n",
                               "multipart/", "text/", "charset=", "*0=", "*=", "%", "@", "[", "]", "\x80", "\xff",
                               std::string(1, '\0'), "Date: ", " +0000", "99:99:99", "31 Feb 2024"};

class Mutator {
 public:
  explicit Mutator(unsigned seed) : rng_(seed) {}

  // Gives 0 to n - 1, and 0 for n = 0, where the remainder would divide by zero.
  std::size_t Below(std::size_t n) { return n ? std::size_t(rng_() % n) : 0; }

  std::string Mutate(std::string s) {
    const std::size_t steps = 1 + Below(8);
    for (std::size_t k = 0; k < steps; ++k) {
      // The + 1 lets the position equal the size, so that edits can also happen at the very end.
      // It is drawn anew for each step because the length changes.
      const std::size_t at = Below(s.size() + 1);
      switch (Below(6)) {
        case 0:  // replace one byte
          if (!s.empty()) s[Below(s.size())] = char(rng_());
          break;
        case 1: {  // insert a token
          s.insert(at, kTokens[Below(kTokens.size())]);
          break;
        }
        case 2:  // delete a range
          // erase clips the count at the end of the string, so a range that reaches past it is
          // fine.
          s.erase(at, Below(64));
          break;
        case 3: {  // repeat a range
          const std::string piece = s.substr(at, Below(256));
          // The size is tested before each insertion, so the string can pass 65536 by less than
          // one piece. Without the test, repeated pieces of up to 255 octets could pile up over
          // the steps.
          for (std::size_t r = Below(16); r > 0 && s.size() < 65536; --r) s.insert(at, piece);
          break;
        }
        case 4:  // cut the message short
          // The position is never beyond the size, so this only shortens.
          s.resize(at);
          break;
        default:  // insert random bytes
          for (std::size_t r = Below(8); r > 0; --r) s.insert(s.begin() + std::ptrdiff_t(Below(s.size() + 1)), char(rng_()));
          break;
      }
    }
    return s;
  }

 private:
  std::mt19937 rng_;
};

TEST(MessageRobustness, MutatedMessagesLoadAndRoundTrip) {
  testing_message::UseTimeZone("UTC0");
  std::vector<std::string> samples;
  for (const char *name : kSamples) samples.push_back(testing_message::ReadSample(name));

  Mutator mutator(20240521u);
  constexpr int kInputs = 4000;
  for (int i = 0; i < kInputs; ++i) {
    const std::string raw = mutator.Mutate(samples[mutator.Below(samples.size())]);

    MailMessage m;
    m.LoadMessage(raw);
    ASSERT_LE(m.Headers.size(), MailMessage::kMaxHeaderLines);
    ASSERT_LE(m.MessageParts.size(), MailMessage::kMaxParts + MailMessage::kMaxNestingDepth);
    ASSERT_LE(m.RawBody().size(), raw.size());
    // Body and parts, raw or decoded, come from distinct pieces of the body.
    ASSERT_LE(testing_message::TextSize(m), m.RawBody().size());

    MailMessage again;
    // Saving and loading again must give equal fields even for a broken message, so whatever the
    // first load made of the damage has to survive the trip.
    again.LoadMessage(m.SaveToString());
    testing_message::ExpectSameMessage(m, again);

    MailMessage header;
    // LoadHeader must read the header lines just as the full load does.
    header.LoadHeader(raw);
    EXPECT_EQ(header.Headers, m.Headers);
    EXPECT_EQ(header.Subject, m.Subject);

    // The field readers alone, on arbitrary text.
    const std::string slice = raw.substr(mutator.Below(raw.size() + 1), 512);
    (void)DecodeHeader(slice);
    (void)ParseAddressList(slice);
    (void)ParseMailDate(slice);
    (void)ContentField::Parse(slice).Param("filename");

    // Failed EXPECTs, also those inside ExpectSameMessage, do not leave this loop. The check
    // prints the input once and stops.
    if (HasFailure()) {
      ADD_FAILURE() << "input " << i << " failed:\n" << raw;
      break;
    }
  }
}

// Plain encoders, for the decoders to undo.
std::string EncodeBase64(const std::string &bytes) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // Three octets form a 24-bit number that is cut into four 6-bit indexes. For "a" (0x61) v is
    // 0x610000, the first two indexes are 24 and 16, and the result is "YQ==".
    unsigned v = unsigned(static_cast<unsigned char>(bytes[i])) << 16;
    if (i + 1 < bytes.size()) v |= unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8;
    if (i + 2 < bytes.size()) v |= unsigned(static_cast<unsigned char>(bytes[i + 2]));
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? alphabet[(v >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? alphabet[v & 63] : '=';
  }
  return out;
}

std::string EncodeQuotedPrintable(const std::string &bytes) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : bytes) {
    const unsigned char u = static_cast<unsigned char>(c);
    // CR and LF are escaped too, so the output has no line breaks of its own. Octet 0xE9 becomes
    // "=E9".
    if (u == '=' || u < 32 || u >= 127) {
      out += '=';
      out += hex[u >> 4];
      out += hex[u & 15];
    } else {
      out += c;
    }
  }
  return out;
}

TEST(MessageRobustness, BodyDecodersUndoTheirEncodings) {
  Mutator random(7u);
  for (int i = 0; i < 2000; ++i) {
    std::string bytes(random.Below(300), '\0');
    for (char &c : bytes) c = char(random.Below(256));

    // Base64 broken into lines of any length, with CR LF, LF or blanks between.
    const std::string encoded = EncodeBase64(bytes);
    std::string folded;
    for (std::size_t at = 0; at < encoded.size();) {
      const std::size_t take = 1 + random.Below(80);
      folded += encoded.substr(at, take);
      at += take;
      static const char *const breaks[] = {"\r\n", "\n", " ", "\t", ""};
      folded += breaks[random.Below(5)];
    }
    ASSERT_EQ(DecodeBase64Body(folded), bytes) << folded;
    // The word decoder counts every character, line breaks included, so it gets the unfolded text.
    ASSERT_EQ(DecodeBase64(encoded), bytes) << encoded;

    // Quoted-printable with soft line breaks anywhere outside an =XX triple.
    const std::string quoted = EncodeQuotedPrintable(bytes);
    std::string soft;
    for (std::size_t at = 0; at < quoted.size();) {
      // An escape is copied as a whole, as a soft break inside it would destroy it.
      const std::size_t take = quoted[at] == '=' ? 3 : 1;
      soft += quoted.substr(at, take);
      at += take;
      if (random.Below(10) == 0) soft += random.Below(2) ? "=\r\n" : "= \n";
    }
    ASSERT_EQ(DecodeQuotedPrintableBody(soft), bytes) << soft;
  }
}

}  // namespace
}  // namespace qnf
