#pragma once
// The mailbox connection of a MAPI account (server type 3): the unread
// messages of the local store, walked by identifier through an embedded
// CMapiSession. Reading a message marks it read, so a message examined once
// is not found by a later check.
//
// Every operation runs on the thread that connected (the checking thread).
// Disconnect from any other thread makes no MAPI call: a stop cannot
// interrupt a MAPI check, which ends at its next test of the terminate
// flag, and the session is logged off when the connection is destroyed.
// No operation throws.

#include <mutex>
#include <string>
#include <thread>

#include "mail/Cmapi.h"
#include "mail/MailConnection.h"

namespace qnf {

class MAPIConnection : public MailConnection {
 public:
  // Reads MAPI_PROFILE and PASSWORD of `accountElement` once. The provider
  // is loaded from `installFolder` at Connect. Throws std::invalid_argument
  // with kAccountPasswordLost when PASSWORD is one that the configuration
  // could not decrypt (config/SealedPassword.h), so no logon is tried.
  MAPIConnection(TalqElement *accountElement, std::string installFolder);

  // "MAPI Initialization failed." or "MAPI Logon failed." on failure.
  bool Connect() override;
  // The number of unread messages; -1 with "MAPI Finding messages failed.".
  std::int32_t MessageCount() override;
  // Nothing to read: the store has no separate header; true.
  bool RetrieveHeader(MailMessage &message) override;
  // Sender, subject, body (as text/plain) and the zero date of the current
  // message; false with "MAPI Getting message failed.".
  bool Retrieve(MailMessage &message) override;
  // Always 0: a MAPI message is never above the size limit.
  std::int64_t MessageSize() override;
  void Disconnect() override;
  // Makes the next unread message current; on failure the current one stays.
  void Next() override;
  // Deletes the current message; false on failure, LastError unchanged.
  bool Delete() override;

  CMapiSession Session;
  std::string ProfileName;
  std::string ProfilePassword;

 private:
  // Called first by every operation but Disconnect: notes the thread that
  // uses the connection.
  void NoteUserThread();
  bool OnUserThread();

  std::string InstallFolder;
  std::mutex ThreadLock;
  std::thread::id UserThread;  // none until the first operation
};

}  // namespace qnf
