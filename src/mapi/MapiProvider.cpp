// The exported entry points of the provider library: Simple MAPI over the
// Maildirs named in the per-user profile file. Only the names below are
// visible outside the library.
//
// A Maildir is the user's own folder, guarded by the file system's
// permissions; it has no password of its own, so a logon only checks that
// the profile exists and names a Maildir. No entry point ever shows a
// dialog: a logon that would need one takes the default profile or fails.

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>

#include "mapi/MaildirMessage.h"
#include "mapi/MaildirStore.h"
#include "mapi/MapiProfileFile.h"
#include "mapi/SimpleMapi.h"

#define QNF_MAPI_EXPORT extern "C" __attribute__((visibility("default")))

using namespace qnf::mapi;

namespace {

// A message file larger than this is not read into memory.
constexpr std::size_t kMaxMessageSize = 64u << 20;
// Sessions a careless caller may leave open before logons are refused.
constexpr std::size_t kMaxSessions = 256;
constexpr MapiResult kTooManySessions = 8;  // MAPI_E_TOO_MANY_SESSIONS

// One logged-on profile. Its store is shared with the calls running on
// it, so a logoff during a call cannot pull the store away.
struct Session {
  explicit Session(const std::string &maildir) : Store(maildir) {}
  std::mutex Lock;  // one call at a time on the store
  MaildirStore Store;
};

std::mutex SessionsLock;
std::map<MapiSessionHandle, std::shared_ptr<Session>> Sessions;
MapiSessionHandle NextHandle = 1;

std::shared_ptr<Session> FindSession(MapiSessionHandle handle) {
  std::lock_guard<std::mutex> lock(SessionsLock);
  const auto it = Sessions.find(handle);
  return it == Sessions.end() ? nullptr : it->second;
}

// A caller's identifier, read no further than the room an identifier has.
std::string IdText(const char *id) {
  return id == nullptr ? std::string() : std::string(id, ::strnlen(id, kLongMessageIdSize));
}

bool IsOrdinaryMessageType(const char *type) {
  return type == nullptr || type[0] == '\0' || std::strcmp(type, "IPM") == 0 ||
         std::strncmp(type, "IPM.", 4) == 0;
}

std::string DateReceived(const std::string &path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "";
  std::tm local {};
  if (::localtime_r(&st.st_mtime, &local) == nullptr) return "";
  char text[32];
  if (std::strftime(text, sizeof text, "%Y/%m/%d %H:%M", &local) == 0) return "";
  return text;
}

// Lays out a MapiMessage with its originator and texts in one block that
// MAPIFreeBuffer gives back whole.
MapiMessage *BuildMessage(const MaildirMessage &parsed, bool withNoteText, bool wasUnread,
                          const std::string &dateReceived) {
  const auto align = [](std::size_t offset, std::size_t to) { return (offset + to - 1) / to * to; };
  const std::size_t recipOffset = align(sizeof(MapiMessage), alignof(MapiRecipDesc));
  const std::size_t textOffset = recipOffset + sizeof(MapiRecipDesc);
  const std::string *texts[] = {&parsed.Subject, &parsed.NoteText, &dateReceived,
                                &parsed.FromName, &parsed.FromAddress};
  std::size_t size = textOffset;
  for (const std::string *text : texts) size += text->size() + 1;

  char *block = static_cast<char *>(std::calloc(1, size));
  if (block == nullptr) return nullptr;
  char *cursor = block + textOffset;
  const auto place = [&cursor](const std::string &text) {
    char *start = cursor;
    std::memcpy(cursor, text.data(), text.size());
    cursor += text.size();
    *cursor++ = '\0';
    return start;
  };

  auto *message = new (block) MapiMessage{};
  message->Subject = place(parsed.Subject);
  char *noteText = place(parsed.NoteText);
  message->NoteText = withNoteText ? noteText : nullptr;
  message->DateReceived = place(dateReceived);
  message->Flags = wasUnread ? MAPI_UNREAD : 0;
  char *fromName = place(parsed.FromName);
  char *fromAddress = place(parsed.FromAddress);
  if (parsed.HasFrom) {
    auto *originator = new (block + recipOffset) MapiRecipDesc{};
    originator->RecipClass = MAPI_ORIG;
    originator->Name = fromName;
    originator->Address = fromAddress;
    message->Originator = originator;
  }
  return message;
}

template <typename Fn>
MapiResult Guarded(Fn &&fn) {
  try {
    return fn();
  } catch (const std::bad_alloc &) {
    return MAPI_E_INSUFFICIENT_MEMORY;
  } catch (...) {
    return MAPI_E_FAILURE;
  }
}

}  // namespace

QNF_MAPI_EXPORT MapiResult MAPILogon(MapiWindowHandle, const char *profileName,
                                     const char *, MapiFlags flags, std::uint32_t,
                                     MapiSessionHandle *session) {
  return Guarded([&]() -> MapiResult {
    if (session == nullptr) return MAPI_E_FAILURE;
    *session = 0;
    const std::vector<MapiProfile> profiles = ReadProfiles(SettingsFolder());
    const std::string name = profileName == nullptr ? "" : profileName;
    const MapiProfile *chosen = nullptr;
    if (!name.empty()) {
      for (const MapiProfile &profile : profiles)
        if (profile.Name == name) chosen = &profile;
    } else if ((flags & (MAPI_LOGON_UI | MAPI_USE_DEFAULT)) != 0 && !profiles.empty()) {
      chosen = &profiles.front();
    }
    if (chosen == nullptr || !MaildirStore::IsMaildir(chosen->Maildir))
      return MAPI_E_LOGON_FAILURE;

    auto opened = std::make_shared<Session>(chosen->Maildir);
    std::lock_guard<std::mutex> lock(SessionsLock);
    if (Sessions.size() >= kMaxSessions) return kTooManySessions;
    const MapiSessionHandle handle = NextHandle++;
    Sessions[handle] = std::move(opened);
    *session = handle;
    return SUCCESS_SUCCESS;
  });
}

QNF_MAPI_EXPORT MapiResult MAPILogoff(MapiSessionHandle session, MapiWindowHandle, MapiFlags,
                                      std::uint32_t) {
  std::lock_guard<std::mutex> lock(SessionsLock);
  return Sessions.erase(session) == 1 ? SUCCESS_SUCCESS : MAPI_E_INVALID_SESSION;
}

QNF_MAPI_EXPORT MapiResult MAPIFindNext(MapiSessionHandle session, MapiWindowHandle,
                                        const char *messageType, const char *seedMessageId,
                                        MapiFlags flags, std::uint32_t, char *messageId) {
  return Guarded([&]() -> MapiResult {
    const std::shared_ptr<Session> found = FindSession(session);
    if (!found) return MAPI_E_INVALID_SESSION;
    if (messageId == nullptr) return MAPI_E_FAILURE;
    if (!IsOrdinaryMessageType(messageType)) return MAPI_E_NO_MESSAGES;
    // The seed is copied before anything is written: a caller may hand the
    // same buffer for both.
    const std::string seed = IdText(seedMessageId);
    MaildirStore::Entry entry;
    std::lock_guard<std::mutex> lock(found->Lock);
    const MapiResult result =
        found->Store.FindNext(seed, (flags & MAPI_UNREAD_ONLY) != 0, entry);
    if (result != SUCCESS_SUCCESS) return result;
    const std::size_t room =
        (flags & MAPI_LONG_MSGID) != 0 ? kLongMessageIdSize : kShortMessageIdSize;
    if (entry.Id.size() >= room) return MAPI_E_FAILURE;
    std::memcpy(messageId, entry.Id.c_str(), entry.Id.size() + 1);
    return SUCCESS_SUCCESS;
  });
}

QNF_MAPI_EXPORT MapiResult MAPIReadMail(MapiSessionHandle session, MapiWindowHandle,
                                        const char *messageId, MapiFlags flags, std::uint32_t,
                                        MapiMessage **message) {
  return Guarded([&]() -> MapiResult {
    if (message == nullptr) return MAPI_E_FAILURE;
    *message = nullptr;
    const std::shared_ptr<Session> found = FindSession(session);
    if (!found) return MAPI_E_INVALID_SESSION;
    const std::string id = IdText(messageId);
    if (id.empty() || id.size() >= kLongMessageIdSize) return MAPI_E_INVALID_MESSAGE;
    std::lock_guard<std::mutex> lock(found->Lock);
    MaildirStore &store = found->Store;
    MaildirStore::Entry entry;
    MapiResult result = store.Locate(id, entry);
    if (result != SUCCESS_SUCCESS) return result;
    std::string text;
    result = store.ReadFile(entry, kMaxMessageSize, text);
    if (result != SUCCESS_SUCCESS) return result;
    const MaildirMessage parsed = ParseMaildirMessage(text);
    const std::string date = DateReceived(entry.Path);
    if ((flags & MAPI_PEEK) == 0) {
      result = store.MarkSeen(entry);
      if (result != SUCCESS_SUCCESS) return result;
    }
    *message = BuildMessage(parsed, (flags & MAPI_ENVELOPE_ONLY) == 0, !entry.Seen, date);
    return *message != nullptr ? SUCCESS_SUCCESS : MAPI_E_INSUFFICIENT_MEMORY;
  });
}

QNF_MAPI_EXPORT MapiResult MAPIFreeBuffer(void *buffer) {
  std::free(buffer);
  return SUCCESS_SUCCESS;
}

QNF_MAPI_EXPORT MapiResult MAPIDeleteMail(MapiSessionHandle session, MapiWindowHandle,
                                          const char *messageId, MapiFlags, std::uint32_t) {
  return Guarded([&]() -> MapiResult {
    const std::shared_ptr<Session> found = FindSession(session);
    if (!found) return MAPI_E_INVALID_SESSION;
    const std::string id = IdText(messageId);
    if (id.empty() || id.size() >= kLongMessageIdSize) return MAPI_E_INVALID_MESSAGE;
    std::lock_guard<std::mutex> lock(found->Lock);
    MaildirStore &store = found->Store;
    MaildirStore::Entry entry;
    const MapiResult result = store.Locate(id, entry);
    return result != SUCCESS_SUCCESS ? result : store.MoveToTrash(entry);
  });
}

QNF_MAPI_EXPORT MapiResult QnfMapiListProfiles(char **names) {
  return Guarded([&]() -> MapiResult {
    if (names == nullptr) return MAPI_E_FAILURE;
    *names = nullptr;
    const std::vector<MapiProfile> profiles = ReadProfiles(SettingsFolder());
    std::size_t size = 1;
    for (const MapiProfile &profile : profiles) size += profile.Name.size() + 1;
    char *block = static_cast<char *>(std::calloc(1, size));
    if (block == nullptr) return MAPI_E_INSUFFICIENT_MEMORY;
    char *cursor = block;
    for (const MapiProfile &profile : profiles) {
      std::memcpy(cursor, profile.Name.c_str(), profile.Name.size() + 1);
      cursor += profile.Name.size() + 1;
    }
    *names = block;
    return SUCCESS_SUCCESS;
  });
}

// The definitions above must keep the shapes their users call them by.
static_assert(std::is_same_v<decltype(&MAPILogon), MapiLogonFn>);
static_assert(std::is_same_v<decltype(&MAPILogoff), MapiLogoffFn>);
static_assert(std::is_same_v<decltype(&MAPIFindNext), MapiFindNextFn>);
static_assert(std::is_same_v<decltype(&MAPIReadMail), MapiReadMailFn>);
static_assert(std::is_same_v<decltype(&MAPIFreeBuffer), MapiFreeBufferFn>);
static_assert(std::is_same_v<decltype(&MAPIDeleteMail), MapiDeleteMailFn>);
static_assert(std::is_same_v<decltype(&QnfMapiListProfiles), MapiListProfilesFn>);
