#include "mail/Cmapi.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstring>

namespace qnf {
namespace {

using namespace mapi;

// Logon flags: a new session, the default profile where none is named.
constexpr MapiFlags kLogonFlags = MAPI_NEW_SESSION | MAPI_USE_DEFAULT;   // 0x42
constexpr MapiFlags kFindNextFlags = MAPI_LONG_MSGID | MAPI_UNREAD_ONLY;  // 0x4020
constexpr MapiFlags kReadMailFlags = MAPI_SUPPRESS_ATTACH;                // 0x800, marks read

bool IsEmpty(const char *text) { return text == nullptr || text[0] == '\0'; }

template <typename Fn>
bool Resolve(void *library, const char *name, Fn &entry) {
  entry = reinterpret_cast<Fn>(::dlsym(library, name));
  return entry != nullptr;
}

}  // namespace

CMapiSession::CMapiSession()
    : CurrentMessageId{},
      LastMessage(nullptr),
      SessionHandle(0),
      LastResult(0),
      MapiLibrary(nullptr),
      MAPILogon(nullptr),
      MAPILogoff(nullptr),
      MAPIFindNext(nullptr),
      MAPIReadMail(nullptr),
      MAPIFreeBuffer(nullptr),
      MAPIDeleteMail(nullptr) {}

CMapiSession::~CMapiSession() {
  Logoff();
  UnloadMapi();
}

void *CMapiSession::OpenProvider(const std::string &installFolder) {
  if (installFolder.empty() || installFolder[0] != '/') return nullptr;
  const std::string path = installFolder + "/" + kProviderFileName;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  return ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

bool CMapiSession::LoadMapi(const std::string &installFolder) {
  if (IsLoaded()) return true;
  MapiLibrary = OpenProvider(installFolder);
  if (MapiLibrary == nullptr) return false;
  // Every entry is looked up, also after one is missing.
  bool complete = Resolve(MapiLibrary, kLogonName, MAPILogon);
  complete = Resolve(MapiLibrary, kLogoffName, MAPILogoff) && complete;
  complete = Resolve(MapiLibrary, kFindNextName, MAPIFindNext) && complete;
  complete = Resolve(MapiLibrary, kReadMailName, MAPIReadMail) && complete;
  complete = Resolve(MapiLibrary, kFreeBufferName, MAPIFreeBuffer) && complete;
  complete = Resolve(MapiLibrary, kDeleteMailName, MAPIDeleteMail) && complete;
  if (!complete) {
    UnloadMapi();
    return false;
  }
  return true;
}

void CMapiSession::UnloadMapi() {
  if (MapiLibrary == nullptr) return;
  // Whatever the library still holds for us must go back before its code
  // is unmapped.
  FreeMessage();
  Logoff();
  ::dlclose(MapiLibrary);
  MapiLibrary = nullptr;
  MAPILogon = nullptr;
  MAPILogoff = nullptr;
  MAPIFindNext = nullptr;
  MAPIReadMail = nullptr;
  MAPIFreeBuffer = nullptr;
  MAPIDeleteMail = nullptr;
}

bool CMapiSession::Logon(const char *profileName, const char *password) {
  if (!IsLoaded() || MAPILogon == nullptr) return false;
  Logoff();
  MapiFlags flags = kLogonFlags;
  if (IsEmpty(profileName) || IsEmpty(password)) flags |= MAPI_LOGON_UI;
  MapiSessionHandle handle = 0;
  MapiResult result = MAPILogon(0, profileName, password, flags, 0, &handle);
  if (result == SUCCESS_SUCCESS) {
    SessionHandle = handle;
    LastResult = SUCCESS_SUCCESS;
    return true;
  }
  if (result == MAPI_USER_ABORT) return false;
  // A handle written by a failed logon is not a session.
  handle = 0;
  result = MAPILogon(0, profileName, nullptr, kLogonFlags | MAPI_LOGON_UI, 0, &handle);
  if (result == SUCCESS_SUCCESS) {
    SessionHandle = handle;
    LastResult = SUCCESS_SUCCESS;
    return true;
  }
  LastResult = result;
  return false;
}

bool CMapiSession::Logoff() {
  if (SessionHandle == 0) return false;
  if (MAPILogoff != nullptr) LastResult = MAPILogoff(SessionHandle, 0, 0, 0);
  SessionHandle = 0;
  return true;
}

bool CMapiSession::FindNext() {
  if (MAPIFindNext == nullptr) return false;
  // The seed and the found identifier travel in buffers of their own, so a
  // failing call can neither change CurrentMessageId nor leave it without
  // its terminating NUL.
  char seed[kLongMessageIdSize];
  std::memcpy(seed, CurrentMessageId, sizeof seed);
  seed[sizeof seed - 1] = '\0';
  char found[kLongMessageIdSize] = {};
  const MapiResult result = MAPIFindNext(SessionHandle, 0, nullptr,
                                         seed[0] == '\0' ? nullptr : seed, kFindNextFlags, 0,
                                         found);
  if (result != SUCCESS_SUCCESS) {
    LastResult = result;
    return false;
  }
  found[sizeof found - 1] = '\0';
  // An empty identifier would restart the walk and one equal to the seed
  // would never end it.
  if (found[0] == '\0' || std::strcmp(found, seed) == 0) {
    LastResult = MAPI_E_FAILURE;
    return false;
  }
  std::memcpy(CurrentMessageId, found, sizeof found);
  return true;
}

bool CMapiSession::ReadMessage() {
  if (CurrentMessageId[0] == '\0' || MAPIReadMail == nullptr) return false;
  FreeMessage();  // a message not given back yet is not leaked
  MapiMessage *message = nullptr;
  const MapiResult result =
      MAPIReadMail(SessionHandle, 0, CurrentMessageId, kReadMailFlags, 0, &message);
  if (result != SUCCESS_SUCCESS) {
    LastResult = result;
    return false;
  }
  if (message == nullptr) {
    LastResult = MAPI_E_FAILURE;
    return false;
  }
  LastMessage = message;
  return true;
}

bool CMapiSession::DeleteMessage() {
  if (CurrentMessageId[0] == '\0' || MAPIDeleteMail == nullptr) return false;
  const MapiResult result = MAPIDeleteMail(SessionHandle, 0, CurrentMessageId, 0, 0);
  if (result != SUCCESS_SUCCESS) {
    LastResult = result;
    return false;
  }
  return true;
}

void CMapiSession::FreeMessage() {
  if (LastMessage == nullptr) return;
  if (MAPIFreeBuffer != nullptr) MAPIFreeBuffer(LastMessage);
  // Cleared so that a second call cannot give the same block back twice.
  LastMessage = nullptr;
}

}  // namespace qnf
