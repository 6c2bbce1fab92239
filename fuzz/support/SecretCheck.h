// Whether the error texts of a mail client show the password, checked on
// their own terms, never through the clients' masking code.
//
// The password goes on the wire in a few forms (as typed; escaped, as a
// quoted string carries it). A server can echo any of them, and an error
// text quotes one server line, where a line break the form held is gone:
// so each form also counts joined (each CR LF, CR or LF one blank) and
// piece by piece between its line breaks. No text may hold any of these.
//
// What else a text may show is known exactly from the same session run
// with a decoy password (Decoy), one octet the server never sent: the
// client behaves the same (it never reads its password back) and masks
// nothing, so its texts are the unmasked truth. In the truth, the
// password's octets are those of every form found, and, in a text that
// ends in "..." (cut to its length limit, or so sent), the longest end
// before it that starts a form, as the server may have gone on with the
// rest. Each run of a masked text between its stars (the mask) must stand
// in the truth clear of the password's octets.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class SecretCheck {
 public:
  // `forms`: the password as it goes on the wire, none holding "*".
  explicit SecretCheck(const std::vector<std::string> &forms);

  // A password of one octet that `served` does not hold: 8-bit with
  // `eightBit` (for a password the client sends as an IMAP4 literal), else
  // a control octet the clients send as it is or in a quoted string. ""
  // when the server sent every such octet.
  static std::string Decoy(std::string_view served, bool eightBit);

  // Stops the run (FuzzCheckFailed) when a text of `masked` shows the
  // password, or is not one line within NetError's length limit. `truth`:
  // the texts of the same session with a decoy; null when there was none.
  void Check(const std::vector<std::string> &masked, const std::vector<std::string> *truth) const;

 private:
  void CheckText(const std::string &text, const std::string *truth) const;

  std::vector<std::string> variants_;
};
