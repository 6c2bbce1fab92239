// A stand-in provider library for the session's tests: it records every
// call with its arguments and answers with results the test scripts. Built
// twice: once whole, once without MAPIDeleteMail. Unscripted calls
// succeed on the open session.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "mapi/SimpleMapi.h"

using namespace qnf::mapi;

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::mutex Lock;
std::string Log;
std::map<std::string, std::deque<MapiResult>> Scripts;
int FoundCount = 0;
MapiSessionHandle NextSession = 0x7000;
MapiSessionHandle OpenSession = 0;

char Subject[] = "Fake subject";
char NoteText[] = "line one\r\nline two\r\n";
char Name[] = "Fake Sender";
char Address[] = "fake@example.org";
MapiRecipDesc Originator{0, MAPI_ORIG, Name, Address, 0, nullptr};
MapiMessage Message{0, Subject, NoteText, nullptr, nullptr, nullptr, 0, &Originator, 0,
                    nullptr, 0, nullptr};

std::string Show(const char *text) {
  return text == nullptr ? "(null)" : "'" + std::string(text) + "'";
}

std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", value);
  return text;
}

// The next scripted result of `entry`, or `otherwise` when none is left.
MapiResult Next(const std::string &entry, MapiResult otherwise) {
  auto &script = Scripts[entry];
  if (script.empty()) return otherwise;
  const MapiResult result = script.front();
  script.pop_front();
  return result;
}

void Record(const std::string &line) { Log += line + "\n"; }

MapiResult SessionResult(const std::string &entry, MapiSessionHandle session) {
  return Next(entry, session != 0 && session == OpenSession ? SUCCESS_SUCCESS
                                                            : MAPI_E_INVALID_SESSION);
}

}  // namespace

FAKE_EXPORT void FakeMapiReset() {
  std::lock_guard<std::mutex> lock(Lock);
  Log.clear();
  Scripts.clear();
  FoundCount = 0;
  NextSession = 0x7000;
  OpenSession = 0;
}

FAKE_EXPORT void FakeMapiScript(const char *entry, MapiResult result) {
  std::lock_guard<std::mutex> lock(Lock);
  Scripts[entry].push_back(result);
}

// Every call so far, one line each; valid until the next call into the fake.
FAKE_EXPORT const char *FakeMapiLog() {
  std::lock_guard<std::mutex> lock(Lock);
  return Log.c_str();
}

FAKE_EXPORT MapiResult MAPILogon(MapiWindowHandle ui, const char *profile, const char *password,
                                 MapiFlags flags, std::uint32_t reserved,
                                 MapiSessionHandle *session) {
  std::lock_guard<std::mutex> lock(Lock);
  Record("MAPILogon ui=" + std::to_string(ui) + " profile=" + Show(profile) +
         " password=" + Show(password) + " flags=" + Hex(flags) +
         " reserved=" + std::to_string(reserved));
  const MapiResult result = Next("MAPILogon", SUCCESS_SUCCESS);
  // A failing logon writes a stale handle, which the caller must not keep.
  *session = ++NextSession;
  if (result == SUCCESS_SUCCESS) OpenSession = *session;
  return result;
}

FAKE_EXPORT MapiResult MAPILogoff(MapiSessionHandle session, MapiWindowHandle ui, MapiFlags flags,
                                  std::uint32_t reserved) {
  std::lock_guard<std::mutex> lock(Lock);
  Record("MAPILogoff session=" + Hex(static_cast<std::uint32_t>(session)) + " ui=" +
         std::to_string(ui) + " flags=" + Hex(flags) + " reserved=" + std::to_string(reserved));
  const MapiResult result = SessionResult("MAPILogoff", session);
  if (session == OpenSession) OpenSession = 0;
  return result;
}

FAKE_EXPORT MapiResult MAPIFindNext(MapiSessionHandle session, MapiWindowHandle ui,
                                    const char *type, const char *seed, MapiFlags flags,
                                    std::uint32_t reserved, char *found) {
  std::lock_guard<std::mutex> lock(Lock);
  Record("MAPIFindNext session=" + Hex(static_cast<std::uint32_t>(session)) + " ui=" +
         std::to_string(ui) + " type=" + Show(type) + " seed=" + Show(seed) +
         " flags=" + Hex(flags) + " reserved=" + std::to_string(reserved) +
         (seed == found ? " (seed is the result buffer)" : ""));
  // Unscripted, the store holds three unread messages.
  const MapiResult result =
      Next("MAPIFindNext", session == 0 || session != OpenSession ? MAPI_E_INVALID_SESSION
                           : FoundCount < 3                       ? SUCCESS_SUCCESS
                                                                  : MAPI_E_NO_MESSAGES);
  if (result == SUCCESS_SUCCESS) {
    std::snprintf(found, kLongMessageIdSize, "id%d", ++FoundCount);
  } else {
    std::strcpy(found, "garbage");  // a failing provider may scribble
  }
  return result;
}

FAKE_EXPORT MapiResult MAPIReadMail(MapiSessionHandle session, MapiWindowHandle ui,
                                    const char *id, MapiFlags flags, std::uint32_t reserved,
                                    MapiMessage **message) {
  std::lock_guard<std::mutex> lock(Lock);
  Record("MAPIReadMail session=" + Hex(static_cast<std::uint32_t>(session)) + " ui=" +
         std::to_string(ui) + " id=" + Show(id) + " flags=" + Hex(flags) +
         " reserved=" + std::to_string(reserved));
  const MapiResult result = SessionResult("MAPIReadMail", session);
  *message = result == SUCCESS_SUCCESS ? &Message : nullptr;
  return result;
}

FAKE_EXPORT MapiResult MAPIFreeBuffer(void *buffer) {
  std::lock_guard<std::mutex> lock(Lock);
  Record(std::string("MAPIFreeBuffer ") + (buffer == &Message ? "message" : "other"));
  return SUCCESS_SUCCESS;
}

#ifndef FAKE_WITHOUT_DELETE
FAKE_EXPORT MapiResult MAPIDeleteMail(MapiSessionHandle session, MapiWindowHandle ui,
                                      const char *id, MapiFlags flags, std::uint32_t reserved) {
  std::lock_guard<std::mutex> lock(Lock);
  Record("MAPIDeleteMail session=" + Hex(static_cast<std::uint32_t>(session)) + " ui=" +
         std::to_string(ui) + " id=" + Show(id) + " flags=" + Hex(flags) +
         " reserved=" + std::to_string(reserved));
  return SessionResult("MAPIDeleteMail", session);
}
#endif
