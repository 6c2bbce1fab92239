#include "mail/MAPIConnection.h"

#include <stdexcept>

#include "config/EmailAccount.h"
#include "config/SealedPassword.h"
#include "platform/message/MailMessage.h"

namespace qnf {
namespace {

std::string Text(const char *text) { return text == nullptr ? std::string() : std::string(text); }

// The lines of a note text, split at CR LF, LF or a lone CR.
std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  return lines;
}

}  // namespace

MAPIConnection::MAPIConnection(TalqElement *accountElement, std::string installFolder)
    : InstallFolder(std::move(installFolder)) {
  const EmailAccount account = ReadEmailAccount(accountElement);
  ProfileName = account.MapiProfile;
  ProfilePassword = account.Password;
  if (PasswordMustBeEnteredAgain(ProfilePassword)) throw std::invalid_argument(kAccountPasswordLost);
}

void MAPIConnection::NoteUserThread() {
  std::lock_guard<std::mutex> lock(ThreadLock);
  UserThread = std::this_thread::get_id();
}

bool MAPIConnection::OnUserThread() {
  std::lock_guard<std::mutex> lock(ThreadLock);
  return UserThread == std::thread::id() || UserThread == std::this_thread::get_id();
}

bool MAPIConnection::Connect() {
  NoteUserThread();
  if (!Session.LoadMapi(InstallFolder)) {
    LastError = "MAPI Initialization failed.";
    return false;
  }
  if (!Session.Logon(ProfileName.c_str(), ProfilePassword.c_str())) {
    LastError = "MAPI Logon failed.";
    return false;
  }
  return true;
}

std::int32_t MAPIConnection::MessageCount() {
  NoteUserThread();
  if (!Session.FindNext()) {
    // The logon was lost: MAPI asks for it again; whether that worked shows
    // in the count that follows.
    if (Session.LastResult == mapi::MAPI_E_LOGON_FAILURE) Session.Logon(ProfileName.c_str(), nullptr);
    Session.LastResult = 0;
  }
  Session.CurrentMessageId[0] = '\0';
  std::int32_t count = 0;
  while (Session.FindNext()) ++count;
  Session.CurrentMessageId[0] = '\0';
  if (Session.LastResult == mapi::MAPI_E_NO_MESSAGES) return count;
  LastError = "MAPI Finding messages failed.";
  return -1;
}

bool MAPIConnection::RetrieveHeader(MailMessage &) {
  NoteUserThread();
  return true;
}

bool MAPIConnection::Retrieve(MailMessage &message) {
  NoteUserThread();
  if (!Session.ReadMessage()) {
    LastError = "MAPI Getting message failed.";
    return false;
  }
  const mapi::MapiMessage &read = *Session.LastMessage;
  if (read.Originator != nullptr) {
    message.From.Name = Text(read.Originator->Name);
    message.From.Address = Text(read.Originator->Address);
  }
  message.Subject = Text(read.Subject);
  message.Body = Lines(Text(read.NoteText));
  message.ContentType = "text/plain";
  message.Date = 0;
  Session.FreeMessage();
  return true;
}

std::int64_t MAPIConnection::MessageSize() {
  NoteUserThread();
  return 0;
}

void MAPIConnection::Disconnect() {
  if (!OnUserThread()) return;
  Session.Logoff();
}

void MAPIConnection::Next() {
  NoteUserThread();
  Session.FindNext();
}

bool MAPIConnection::Delete() {
  NoteUserThread();
  return Session.DeleteMessage();
}

}  // namespace qnf
