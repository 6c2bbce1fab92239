#pragma once
// The Simple MAPI calling interface as this program speaks it: the record
// layouts, flag values and result codes of the published interface, and the
// entry points of the provider library `qnfmapi` that stands in for the
// system's MAPI library. Shared by the provider (src/mapi) and its user
// (mail/Cmapi); nothing here links either side.
//
// Widths follow the published interface: every flag word, count and result
// code is 32 bits; session and window handles are pointer-sized.

#include <cstdint>

namespace qnf::mapi {

using MapiResult = std::uint32_t;
using MapiFlags = std::uint32_t;
using MapiSessionHandle = std::uintptr_t;  // 0: no session
using MapiWindowHandle = std::uintptr_t;   // parent window for dialogs; 0: none

// File name of the provider in the install folder.
inline constexpr char kProviderFileName[] = "libqnfmapi.so";

// Room for a message identifier, the terminating NUL included: 64 bytes by
// default, 513 when MAPI_LONG_MSGID is given.
inline constexpr std::uint32_t kShortMessageIdSize = 64;
inline constexpr std::uint32_t kLongMessageIdSize = 513;

// Result codes.
inline constexpr MapiResult SUCCESS_SUCCESS = 0;
inline constexpr MapiResult MAPI_USER_ABORT = 1;
inline constexpr MapiResult MAPI_E_FAILURE = 2;
inline constexpr MapiResult MAPI_E_LOGON_FAILURE = 3;
inline constexpr MapiResult MAPI_E_INSUFFICIENT_MEMORY = 5;
inline constexpr MapiResult MAPI_E_ACCESS_DENIED = 6;
inline constexpr MapiResult MAPI_E_NO_MESSAGES = 16;
inline constexpr MapiResult MAPI_E_INVALID_MESSAGE = 17;
inline constexpr MapiResult MAPI_E_TEXT_TOO_LARGE = 18;
inline constexpr MapiResult MAPI_E_INVALID_SESSION = 19;

// MAPILogon flags.
inline constexpr MapiFlags MAPI_LOGON_UI = 0x00000001;
inline constexpr MapiFlags MAPI_NEW_SESSION = 0x00000002;
inline constexpr MapiFlags MAPI_USE_DEFAULT = 0x00000040;
// MAPIFindNext flags.
inline constexpr MapiFlags MAPI_UNREAD_ONLY = 0x00000020;
inline constexpr MapiFlags MAPI_GUARANTEE_FIFO = 0x00000100;
inline constexpr MapiFlags MAPI_LONG_MSGID = 0x00004000;
// MAPIReadMail flags.
inline constexpr MapiFlags MAPI_ENVELOPE_ONLY = 0x00000040;
inline constexpr MapiFlags MAPI_PEEK = 0x00000080;
inline constexpr MapiFlags MAPI_BODY_AS_FILE = 0x00000200;
inline constexpr MapiFlags MAPI_SUPPRESS_ATTACH = 0x00000800;
// MapiMessage::Flags.
inline constexpr MapiFlags MAPI_UNREAD = 0x00000001;
// MapiRecipDesc::RecipClass.
inline constexpr std::uint32_t MAPI_ORIG = 0;
inline constexpr std::uint32_t MAPI_TO = 1;

// One originator or recipient. Texts are NUL-terminated 8-bit strings or
// null.
struct MapiRecipDesc {
  std::uint32_t Reserved;
  std::uint32_t RecipClass;
  char *Name;
  char *Address;
  std::uint32_t EntryIdSize;
  void *EntryId;
};

// One attachment.
struct MapiFileDesc {
  std::uint32_t Reserved;
  std::uint32_t Flags;
  std::uint32_t Position;
  char *PathName;
  char *FileName;
  void *FileType;
};

// One message as MAPIReadMail returns it. The whole record, with every text
// and sub-record it points to, belongs to the provider and is given back
// with MAPIFreeBuffer.
struct MapiMessage {
  std::uint32_t Reserved;
  char *Subject;
  char *NoteText;
  char *MessageType;
  char *DateReceived;    // "YYYY/MM/DD HH:MM"
  char *ConversationId;
  MapiFlags Flags;
  MapiRecipDesc *Originator;
  std::uint32_t RecipCount;
  MapiRecipDesc *Recips;
  std::uint32_t FileCount;
  MapiFileDesc *Files;
};

// The six entry points, by the names the provider exports.
using MapiLogonFn = MapiResult (*)(MapiWindowHandle ui, const char *profileName,
                                   const char *password, MapiFlags flags,
                                   std::uint32_t reserved,
                                   MapiSessionHandle *session);
using MapiLogoffFn = MapiResult (*)(MapiSessionHandle session, MapiWindowHandle ui,
                                    MapiFlags flags, std::uint32_t reserved);
// `messageId` receives the identifier found (its room: kShortMessageIdSize,
// or kLongMessageIdSize with MAPI_LONG_MSGID). `seedMessageId` null or empty
// starts at the first message.
using MapiFindNextFn = MapiResult (*)(MapiSessionHandle session, MapiWindowHandle ui,
                                      const char *messageType,
                                      const char *seedMessageId, MapiFlags flags,
                                      std::uint32_t reserved, char *messageId);
using MapiReadMailFn = MapiResult (*)(MapiSessionHandle session, MapiWindowHandle ui,
                                      const char *messageId, MapiFlags flags,
                                      std::uint32_t reserved, MapiMessage **message);
using MapiFreeBufferFn = MapiResult (*)(void *buffer);
using MapiDeleteMailFn = MapiResult (*)(MapiSessionHandle session, MapiWindowHandle ui,
                                        const char *messageId, MapiFlags flags,
                                        std::uint32_t reserved);

// The provider's profile listing, for the account wizard: `*names` receives
// a block of NUL-terminated profile names in the order of the profile file,
// ended by an empty name, to be given back with MAPIFreeBuffer. SUCCESS_SUCCESS
// also when there are no profiles (the block then holds only the end mark).
using MapiListProfilesFn = MapiResult (*)(char **names);

inline constexpr char kLogonName[] = "MAPILogon";
inline constexpr char kLogoffName[] = "MAPILogoff";
inline constexpr char kFindNextName[] = "MAPIFindNext";
inline constexpr char kReadMailName[] = "MAPIReadMail";
inline constexpr char kFreeBufferName[] = "MAPIFreeBuffer";
inline constexpr char kDeleteMailName[] = "MAPIDeleteMail";
inline constexpr char kListProfilesName[] = "QnfMapiListProfiles";

}  // namespace qnf::mapi
