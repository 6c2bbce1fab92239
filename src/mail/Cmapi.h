#pragma once
// The Simple MAPI session: reads the local message store through the
// provider library, loaded at run time from the install folder, so the
// program starts and runs without it (only MAPI accounts then fail).
//
// One session belongs to the thread that checks the account; nothing here
// locks. Every failure is a false result, never an exception; the provider's
// code of a failed call is kept in LastResult where the contract says so.

#include <cstdint>
#include <string>

#include "mapi/SimpleMapi.h"

namespace qnf {

class CMapiSession {
 public:
  CMapiSession();
  // Logoff, then UnloadMapi.
  ~CMapiSession();
  CMapiSession(const CMapiSession &) = delete;
  CMapiSession &operator=(const CMapiSession &) = delete;

  // Loads libqnfmapi.so from `installFolder` (an absolute path; the library
  // is never searched for elsewhere) and resolves the six entry points.
  // False when the file is absent, cannot be loaded or lacks any entry
  // point; nothing then stays loaded. Already loaded: true, nothing done.
  bool LoadMapi(const std::string &installFolder);
  // Gives back a message still held, logs off a session still held, and
  // unloads the library.
  void UnloadMapi();
  bool IsLoaded() const { return MapiLibrary != nullptr; }

  // Logs on to a profile (null counts as empty; the texts are passed as
  // given). An empty name or password asks the provider for its logon
  // dialog; a failure other than a cancel is tried once more with the
  // dialog and no password.
  bool Logon(const char *profileName, const char *password);
  // True when a logon was held; the session is let go whatever MAPILogoff
  // answers.
  bool Logoff();
  // Moves CurrentMessageId to the next unread message; on failure the
  // identifier is unchanged.
  bool FindNext();
  // Reads the current message (marking it read) into LastMessage.
  bool ReadMessage();
  // Deletes the current message from the store.
  bool DeleteMessage();
  // Gives LastMessage back to the provider.
  void FreeMessage();

  // The library file at `installFolder` opened for use, or null.
  static void *OpenProvider(const std::string &installFolder);

  // NUL-terminated identifier of the current message; empty: the walk has
  // not begun. MAPIConnection clears it to restart the walk.
  char CurrentMessageId[mapi::kLongMessageIdSize];
  // The message of the last successful ReadMessage, until FreeMessage;
  // owned by the provider.
  mapi::MapiMessage *LastMessage;
  mapi::MapiSessionHandle SessionHandle;  // 0 when logged off
  // Code of the last call that recorded one; MAPIConnection resets it.
  std::uint32_t LastResult;

 private:
  void *MapiLibrary;
  mapi::MapiLogonFn MAPILogon;
  mapi::MapiLogoffFn MAPILogoff;
  mapi::MapiFindNextFn MAPIFindNext;
  mapi::MapiReadMailFn MAPIReadMail;
  mapi::MapiFreeBufferFn MAPIFreeBuffer;
  mapi::MapiDeleteMailFn MAPIDeleteMail;
};

}  // namespace qnf
