#pragma once
// The main window's commands on intercepted messages: read, save, resend,
// add the sender to the friends list, delete one, clear all. Every command
// but ClearAll works on the message of the selected row, found through the
// identifier that row refers to. Each runs on the user-interface thread,
// keeps no state between calls, and reports every failure in a box
// instead of letting it escape into the event loop.

#include <string>

namespace qnf {

class MailMessage;
class TfrmMain;

class MessageCommands {
 public:
  explicit MessageCommands(TfrmMain &main) : main_(main) {}

  // Shows the selected message in the viewer.
  void Read();
  // Writes the selected message, as the message object writes it, to a
  // file the user picks in the window's save dialog (an existing file of
  // that name is replaced only once the new text is complete).
  void Save();
  // Sends the selected message back to the address of the account that
  // stored it, and to no one else, through the resend dialog.
  void Resend();
  // Appends the sender's address to the friends list, after asking.
  void AddSenderToFriends();
  // Removes the selected row, its record and its message file, after
  // asking; the counter drops by one even when the record is gone.
  void Delete();
  // Empties the list, the message folder and MS150 (asking first while
  // ConfirmClear is set); MS160 keeps every examined Message-Id.
  void ClearAll();

 private:
  // Loads the message file of `id`; false after an error box when it
  // cannot be read.
  bool LoadStoredMessage(const std::string &id, MailMessage &message);
  void AddToSpamCount(long long delta);

  TfrmMain &main_;
};

}  // namespace qnf
