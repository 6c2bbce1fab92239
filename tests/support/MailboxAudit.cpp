#include "support/MailboxAudit.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "engine/MessageStore.h"
#include "platform/message/MailMessage.h"
#include "platform/os/FileText.h"
#include "support/DovecotServer.h"

namespace qnf::test {

AuditFigures &AuditFigures::operator+=(const AuditFigures &other) {
  Lost += other.Lost;
  SpamLeft += other.SpamLeft;
  HamDeleted += other.HamDeleted;
  ListedTwice += other.ListedTwice;
  BlankOrCut += other.BlankOrCut;
  StrayFiles += other.StrayFiles;
  Listed += other.Listed;
  Findings.insert(Findings.end(), other.Findings.begin(), other.Findings.end());
  return *this;
}

std::string SavedForm(const std::string &raw) {
  MailMessage message;
  message.LoadMessage(raw);
  if (message.Subject.empty()) message.SetHeader("Subject", "no subject");
  return message.SaveToString();
}

namespace {

// Base names of the messages still on the server.
std::set<std::string> Present(const DovecotServer &server, const std::string &user, bool imap) {
  std::set<std::string> present;
  for (const MaildirFile &file : server.ListMessages(user))
    if (!imap || !file.HasFlag('T')) present.insert(file.Base);
  return present;
}

}  // namespace

AuditFigures AuditMailbox(const DovecotServer &server, const std::string &user, bool imap,
                          const std::vector<SeededMessage> &seeded, const std::string &dataFolder,
                          int settleMs) {
  AuditFigures figures;
  std::map<std::string, std::size_t> byCopy;
  for (std::size_t i = 0; i < seeded.size(); ++i) byCopy[SavedForm(seeded[i].Raw)] = i;

  // The records and their copies.
  MessageStore store(dataFolder);
  std::vector<int> listed(seeded.size(), 0);
  std::set<std::string> named;
  Table &table = store.DbTable();
  table.Open();
  for (bool more = table.First(); more; more = table.Next()) {
    const StoredMessage row = MessageStore::ReadRecord(table);
    ++figures.Listed;
    named.insert(row.Id + MessageStore::kMessageFileExtension);
    std::string copy;
    const bool read = ReadFileText(store.MessageFilePath(row.Id), copy);
    const auto match = read ? byCopy.find(copy) : byCopy.end();
    if (match == byCopy.end()) {
      ++figures.BlankOrCut;
      figures.Findings.push_back("record " + row.Id + ": " +
                                 (!read         ? std::string("its copy is missing")
                                  : copy.empty() ? std::string("its copy is empty")
                                                 : std::string("its copy is no whole message")));
      continue;
    }
    ++listed[match->second];
  }
  table.Close();
  std::error_code error;
  for (std::filesystem::directory_iterator item(store.MessageFolder(), error), end;
       !error && item != end; item.increment(error)) {
    const std::string name = item->path().filename().string();
    if (!named.count(name)) {
      ++figures.StrayFiles;
      figures.Findings.push_back("stray file " + name);
    }
  }

  std::set<std::string> present = Present(server, user, imap);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(settleMs);
  auto spamLeft = [&] {
    for (const SeededMessage &message : seeded)
      if (message.Spam && present.count(message.Base)) return true;
    return false;
  };
  while (spamLeft() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    present = Present(server, user, imap);
  }

  for (std::size_t i = 0; i < seeded.size(); ++i) {
    const SeededMessage &message = seeded[i];
    const bool onServer = present.count(message.Base) > 0;
    const std::string name = "message " + std::to_string(i + 1) + " (" + message.Base + ")";
    if (!onServer && listed[i] == 0) {
      ++figures.Lost;
      figures.Findings.push_back(name + " is lost");
    }
    if (listed[i] > 1) {
      ++figures.ListedTwice;
      figures.Findings.push_back(name + " is listed " + std::to_string(listed[i]) + " times");
    }
    if (message.Spam && onServer) {
      ++figures.SpamLeft;
      figures.Findings.push_back(name + ", spam, is left on the server");
    }
    if (!message.Spam && !onServer) {
      ++figures.HamDeleted;
      figures.Findings.push_back(name + ", ham, is deleted");
    }
  }
  return figures;
}

}  // namespace qnf::test
