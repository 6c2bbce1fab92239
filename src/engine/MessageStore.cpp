#include "engine/MessageStore.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <uuid/uuid.h>

#include <cstring>
#include <filesystem>
#include <set>

#include "engine/Mimeb64.h"
#include "engine/TruncateText.h"
#include "platform/message/MailMessage.h"
#include "platform/os/FileText.h"
#include "platform/table/TableSwitch.h"

namespace qnf {

namespace {

std::string Reason(int error) { return std::strerror(error); }

// Writes all of `text` to a new file at `path` and flushes it to the disk.
// On failure the file is removed and the reason returned; "" on success.
std::string WriteNewFile(const std::string &path, const std::string &text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return Reason(errno);
  std::size_t done = 0;
  int error = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (!error && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && !error) error = errno;
  if (error) {
    ::unlink(path.c_str());
    return Reason(error);
  }
  return std::string();
}

// Flushes a folder's entries (a new file's name) to the disk.
std::string FlushFolder(const std::string &folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Reason(errno);
  const int error = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return error ? Reason(error) : std::string();
}

bool Exists(const std::string &path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

// The whole content of a regular file that is not a link; false otherwise.
bool ReadFile(const std::string &path, std::string &text) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 && !S_ISLNK(info.st_mode) && ReadFileText(path, text);
}

// Whether `name` is an identifier as NewMessageId makes them: only such
// names in the message folder are the store's own.
bool IsMessageId(const std::string &name) {
  if (name.size() != 36) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  return true;
}

// Creates the table `name` from its definitions when the database has none;
// the component is left closed on that table.
void CreateIfMissing(Table &table, const char *name, std::vector<FieldDef> fields,
                     std::vector<IndexDef> indexes) {
  table.SetTableName(name);
  if (table.Exists()) return;
  table.FieldDefs = std::move(fields);
  table.IndexDefs = std::move(indexes);
  table.CreateTable();
}

// The list row of a stored copy.
StoredMessage RowOf(const std::string &id, const MailMessage &message, std::uint64_t size,
                    const std::string &accountAddress) {
  StoredMessage row;
  row.Id = id;
  row.From = DecodeHeader(message.HeaderValue("From"));
  row.Subject = DecodeHeader(message.Subject);
  row.Date = message.Date;
  row.Size = MessageStore::FormatSize(size);
  row.To = accountAddress;
  return row;
}

}  // namespace

MessageStore::MessageStore(const std::string &dataFolder) : dataFolder_(dataFolder) {
  table_.SetDatabaseFolder(dataFolder_);
  table_.SetTableName(kInterceptedTable);
}

std::string MessageStore::MessageFolder() const {
  std::string folder = dataFolder_;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + kMessageFolder;
}

std::string MessageStore::MessageFilePath(const std::string &id) const {
  return MessageFolder() + "/" + id + kMessageFileExtension;
}

std::string MessageStore::PendingFilePath(const std::string &id) const {
  return MessageFolder() + "/" + id + kPendingFileExtension;
}

std::vector<FieldDef> MessageStore::InterceptedFields() {
  return {{"strID", FieldType::String, 45, true},
          {"strFrom", FieldType::String, 250, false},
          {"strSubject", FieldType::String, 250, false},
          {"strDateTime", FieldType::DateTime, 0, false},
          {"strSize", FieldType::String, 20, false},
          {"strTo", FieldType::String, 250, false}};
}

std::vector<IndexDef> MessageStore::InterceptedIndexes() { return {{"byStrID", "strID"}}; }

std::vector<FieldDef> MessageStore::SeenFields() {
  return {{"strMsgID", FieldType::String, 250, true}};
}

std::vector<IndexDef> MessageStore::SeenIndexes() { return {{"byMsgID", "strMsgID"}}; }

void MessageStore::CreateTables() {
  table_.Close();
  table_.SetDatabaseFolder(dataFolder_);
  CreateIfMissing(table_, kInterceptedTable, InterceptedFields(), InterceptedIndexes());
  // Back on MS150 afterwards, also when a creation fails.
  struct Rest {
    Table &table;
    ~Rest() { table.SetTableName(kInterceptedTable); }
  } rest{table_};
  CreateIfMissing(table_, kSeenTable, SeenFields(), SeenIndexes());
  CreateIfMissing(table_, DeletionJournal::kTable, DeletionJournal::Fields(),
                  DeletionJournal::Indexes());
}

bool MessageStore::LookupSeen(const std::string &msgId) {
  const std::string key = TruncateText(msgId, kTextFieldSize);
  TableSwitch use(table_, kSeenTable);
  table_.SetIndexName("byMsgID");
  return table_.FindKey(key);
}

void MessageStore::RecordSeen(const std::string &msgId) {
  const std::string key = TruncateText(msgId, kTextFieldSize);
  TableSwitch use(table_, kSeenTable);
  table_.Append({key});
}

void MessageStore::ForgetSeen(const std::string &msgId) {
  const std::string key = TruncateText(msgId, kTextFieldSize);
  TableSwitch use(table_, kSeenTable, true);
  table_.SetIndexName("byMsgID");
  while (table_.FindKey(key)) table_.Delete();
}

MessageStore::PendingMessage MessageStore::BeginSpam(const std::string &msgId,
                                                     const std::string &accountAddress,
                                                     const std::string &text) {
  const std::string key = TruncateText(msgId, kTextFieldSize);
  PendingMessage pending;
  if (!key.empty()) {
    // A copy left by a deletion that was never confirmed is this very
    // message only when its octets are the same (spam often repeats a
    // Message-Id).
    for (const DeletionJournal::Entry &entry : journal_.Find(key, DeletionJournal::kReleased)) {
      std::string stored;
      if (!ReadFile(MessageFilePath(entry.Id), stored) || stored != text || !HasRecord(entry.Id))
        continue;
      journal_.SetState(entry.Id, DeletionJournal::kDeleting);
      pending.Id = entry.Id;
      pending.Reused = true;
      return pending;
    }
  }
  pending.Id = NewMessageId();
  pending.TempPath = PendingFilePath(pending.Id);
  journal_.Add({pending.Id, key, accountAddress, DeletionJournal::kDeleting});
  return pending;
}

void MessageStore::WritePending(const PendingMessage &pending, const std::string &text) const {
  if (pending.Reused) return;
  std::string failure = WriteNewFile(pending.TempPath, text);
  if (failure.empty()) {
    failure = FlushFolder(MessageFolder());
    if (!failure.empty()) ::unlink(pending.TempPath.c_str());
  }
  if (!failure.empty())
    throw StoreError("Cannot write the message file " + pending.TempPath + ": " + failure);
}

MessageStore::PendingMessage MessageStore::PrepareSpam(const MailMessage &message,
                                                       const std::string &accountAddress) {
  const std::string text = message.SaveToString();
  PendingMessage pending = BeginSpam(message.MsgId, accountAddress, text);
  try {
    WritePending(pending, text);
  } catch (const StoreError &) {
    try {
      journal_.Remove({pending.Id});
    } catch (const TableError &) {
    }
    throw;
  }
  return pending;
}

bool MessageStore::HasRecord(const std::string &id) {
  TableSwitch use(table_, kInterceptedTable);
  table_.SetIndexName("byStrID");
  return table_.FindKey(id);
}

void MessageStore::AppendRecord(const StoredMessage &row) {
  TableSwitch use(table_, kInterceptedTable);
  table_.Append({row.Id, TruncateText(row.From, kTextFieldSize),
                 TruncateText(row.Subject, kTextFieldSize), row.Date, row.Size, row.To});
}

StoredMessage MessageStore::CommitSpam(const PendingMessage &pending, const MailMessage &message,
                                       const std::string &accountAddress, CheckHost *host) {
  const std::string path = MessageFilePath(pending.Id);
  if (pending.Reused) {
    TableSwitch use(table_, kInterceptedTable);
    table_.SetIndexName("byStrID");
    if (!table_.FindKey(pending.Id))
      throw StoreError("The stored copy " + path + " has lost its record");
    return ReadRecord(table_);
  }
  if (::rename(pending.TempPath.c_str(), path.c_str()) != 0)
    throw StoreError("Cannot name the message file " + path + ": " + Reason(errno) +
                     " (the message stays in " + pending.TempPath + ")");
  // The rename is not flushed to the disk: the content already is, so a
  // crash of the system can at worst leave the message under its
  // temporary name, which Reconcile finishes.
  struct stat info;
  if (::stat(path.c_str(), &info) != 0)
    throw StoreError("Cannot read the size of " + path + ": " + Reason(errno));

  const StoredMessage row =
      RowOf(pending.Id, message, static_cast<std::uint64_t>(info.st_size), accountAddress);
  if (host) host->MessageStored(row);
  AppendRecord(row);
  return row;
}

void MessageStore::DiscardSpam(const PendingMessage &pending) {
  if (pending.Reused) {
    journal_.SetState(pending.Id, DeletionJournal::kReleased);
    return;
  }
  if (!pending.TempPath.empty()) ::unlink(pending.TempPath.c_str());
  journal_.Remove({pending.Id});
}

void MessageStore::AbandonSpam(const PendingMessage &pending, const std::string &msgId) {
  if (!msgId.empty()) ForgetSeen(msgId);
  if (pending.Id.empty()) return;
  if (pending.Reused)
    journal_.SetState(pending.Id, DeletionJournal::kReleased);
  else
    journal_.Remove({pending.Id});
}

void MessageStore::ConfirmDeletions(const std::vector<std::string> &ids) { journal_.Remove(ids); }

bool MessageStore::FinishCopy(const std::string &id, const std::string &to, CheckHost *host,
                              Reconciliation &result) {
  const std::string temp = PendingFilePath(id);
  const std::string path = MessageFilePath(id);
  if (Exists(temp)) {
    if (Exists(path)) {
      ::unlink(temp.c_str());
    } else if (::rename(temp.c_str(), path.c_str()) != 0) {
      throw StoreError("Cannot name the message file " + path + ": " + Reason(errno) +
                       " (the message stays in " + temp + ")");
    }
  }
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if (HasRecord(id)) return true;
  MailMessage message;
  if (!message.LoadFromFile(path))
    throw StoreError("Cannot read the message file " + path + ": " + Reason(errno));
  const StoredMessage row = RowOf(id, message, static_cast<std::uint64_t>(info.st_size), to);
  AppendRecord(row);
  if (host) host->MessageStored(row);
  ++result.Recovered;
  return true;
}

MessageStore::Reconciliation MessageStore::Reconcile(CheckHost *host) {
  Reconciliation result;
  std::set<std::string> journaled;
  for (const DeletionJournal::Entry &entry : journal_.All()) {
    journaled.insert(entry.Id);
    if (entry.State == DeletionJournal::kDeleting) {
      const bool listed = FinishCopy(entry.Id, entry.To, host, result);
      if (!entry.MsgId.empty()) ForgetSeen(entry.MsgId);
      ++result.Released;
      if (listed)
        journal_.SetState(entry.Id, DeletionJournal::kReleased);
      else
        journal_.Remove({entry.Id});
    } else if (!Exists(MessageFilePath(entry.Id)) || !HasRecord(entry.Id)) {
      // Deleted or cleared by the user since: nothing left to reuse.
      journal_.Remove({entry.Id});
    }
  }
  // Temporary copies that no entry names (their entry was lost): a
  // deletion was on its way, so they are treated as unconfirmed too.
  std::vector<std::string> strays;
  std::error_code error;
  std::filesystem::directory_iterator item(MessageFolder(), error), end;
  for (; !error && item != end; item.increment(error)) {
    const std::string stem = item->path().stem().string();
    if (item->path().extension() == kPendingFileExtension && IsMessageId(stem) &&
        !journaled.count(stem))
      strays.push_back(stem);
  }
  for (const std::string &id : strays) {
    if (!FinishCopy(id, std::string(), host, result)) continue;
    MailMessage message;
    if (!message.LoadFromFile(MessageFilePath(id))) continue;
    const std::string key = TruncateText(message.MsgId, kTextFieldSize);
    if (!key.empty()) ForgetSeen(key);
    journal_.Add({id, key, std::string(), DeletionJournal::kReleased});
    ++result.Released;
  }
  return result;
}

std::string MessageStore::RecoveredLine(const Reconciliation &found) {
  if (found.Recovered <= 0) return std::string();
  return std::to_string(found.Recovered) +
         " intercepted message(s) recovered from an interrupted check.";
}

std::string MessageStore::FailedReconcileLine(const std::string &reason) {
  return "The message store could not be put in order.[" + reason + "]";
}

std::string MessageStore::NewMessageId() {
  uuid_t uuid;
  uuid_generate(uuid);
  char text[37];
  uuid_unparse_lower(uuid, text);
  return std::string(text, 36);
}

std::string MessageStore::FormatSize(std::uint64_t octets) {
  if (octets == 0) return std::string();
  const std::string digits = std::to_string(octets);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

StoredMessage MessageStore::ReadRecord(const Table &table) {
  StoredMessage row;
  row.Id = table.AsString("strID");
  row.From = table.AsString("strFrom");
  row.Subject = table.AsString("strSubject");
  row.Date = table.AsDateTime("strDateTime");
  row.Size = table.AsString("strSize");
  row.To = table.AsString("strTo");
  return row;
}

}  // namespace qnf
