// Reads the unscrambled text of the configuration file into a document,
// keeping every account and every piece of the options that the text holds
// whole, wherever damage or a hand edit left it.
//
// The text is read past damage (TalqSalvageText). Then each configuration
// element goes where the writers put it, in text order: every EMAIL_ACCOUNT
// (also one found inside OPTIONS, inside another account because a "/" was
// lost, or after the end of QNF_CONFIGURATION) into QNF_CONFIGURATION; the
// first OPTIONS there too, and every later one merged into it (its
// attributes dropped: the first one's hold); every SMTP_SERVER and
// FILTER_RULES into that OPTIONS (one is made when only they are left).
// QNF_CONFIGURATION is the first top element whose name begins with that
// text (letter case aside); when none does, the first other top element
// that holds configuration elements is read as it (its name was damaged),
// or a new one is made for what is found. Everything else stays where it
// stood.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "xml/TalqXML.h"

namespace qnf {

struct ConfigReading {
  TalqDocument Document;            // null: the text holds no part of a configuration
  TalqElement *ConfigRoot = nullptr;  // its QNF_CONFIGURATION element
  std::string Damage;               // why the document differs from the text; "" when it
                                    // is the text exactly as it stands
  std::vector<std::string> Notices; // one for each element moved into its place
};

// text holds length characters followed by a terminating zero; zero bytes
// inside are damage.
ConfigReading ReadConfigText(const char *text, size_t length);

}  // namespace qnf
