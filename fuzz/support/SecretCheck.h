// Whether an error text of a mail client shows the password, checked on
// its own terms, never through the clients' masking code.
//
// The password goes on the wire in a few forms (as typed; escaped, as a
// quoted string carries it); a server can echo any of them, and the text of
// an error quotes one server line, where a line break the form held is
// gone: so each form also counts joined (each CR LF, CR or LF one blank)
// and piece by piece between its line breaks. A text may show none of
// these anywhere. A text cut to its length limit ends in "..."; the octets
// right before it may not be the start of a form that the server really
// sent on from there, as that would show part of a form cut in two. Where
// the text came from is where the longest end of it (back to its last
// star, the mask) stands in what the server sent; a start of a form there
// that the server did not go on with is no part of the password, and the
// text may show it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class SecretCheck {
 public:
  // `forms`: the password as it goes on the wire, none holding "*" (the
  // clients' mask). `served`: every octet the server sent; it must outlive
  // this object.
  SecretCheck(const std::vector<std::string> &forms, std::string_view served);

  // Stops the run (FuzzCheckFailed) when `text` shows the password, or is
  // not one line within NetError's length limit.
  void Check(const std::string &text) const;

 private:
  // Whether the server sent `body`'s last octets, of which the last
  // `shown` are the start of `form`, and went on from there with the rest
  // of the form.
  bool SentOn(std::string_view body, std::size_t shown, const std::string &form) const;
  // The served octets as they read in an error text (lazily made: needed
  // only for a text that was cut).
  const std::string &AsQuoted() const;

  std::vector<std::string> variants_;
  std::string_view served_;
  mutable std::string asQuoted_;
  mutable bool quotedMade_ = false;
};
