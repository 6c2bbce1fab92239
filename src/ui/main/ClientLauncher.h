#pragma once
// Starts the configured mail client without a shell.

#include <string>

namespace qnf {

class ClientLauncher {
 public:
  // `command` is the EMAIL_CLIENT text: a web or mailto address is opened
  // by the desktop; a text naming an existing file is run as that program
  // (or opened by the desktop when it is not executable); any other text is
  // split into arguments by the usual quoting rules and its first argument
  // run with the others. False when nothing could be started; no shell
  // ever sees the text.
  static bool Start(const std::string &command);
};

}  // namespace qnf
