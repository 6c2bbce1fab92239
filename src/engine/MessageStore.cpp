#include "engine/MessageStore.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <uuid/uuid.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string_view>
#include <system_error>
#include <thread>

#include "engine/CheckPoint.h"
#include "engine/Mimeb64.h"
#include "engine/TruncateText.h"
#include "platform/message/MailMessage.h"
#include "platform/os/DeleteFolderFiles.h"
#include "platform/os/FileText.h"
#include "platform/os/FileWriter.h"
#include "platform/table/TableSwitch.h"

namespace qnf {

namespace {

std::string Reason(int error) { return std::strerror(error); }

// Writes all of `text` to a new file at `path`, the first half and the rest
// apart (a crash test can stop it between), and starts its way to the disk
// without waiting for it (FlushFiles waits, later, for many at once). On
// failure the file is removed and the reason returned; "" on success.
std::string WriteCopy(const std::string &path, const std::string &text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return Reason(errno);
  ReachCheckPoint(CheckPoint::CopyBegun);
  const std::string_view octets(text);
  const std::size_t half = octets.size() / 2;
  bool written = WriteAll(fd, octets.substr(0, half));
  if (written && !octets.empty()) ReachCheckPoint(CheckPoint::CopyHalfWritten);
  written = written && WriteAll(fd, octets.substr(half));
  int error = written ? 0 : errno;
  // Only a hint to the system, which may not take it: the flush to come
  // then writes it all.
  if (!error) (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  if (::close(fd) != 0 && !error) error = errno;
  if (error) {
    ::unlink(path.c_str());
    return Reason(error);
  }
  return std::string();
}

// Waits until every file of `paths` is on the disk; "" or why not (of the
// first that failed). The flushes run side by side, a few threads each
// taking every few-th file: a file system whose journal must be committed
// for each flush (as ext4's) then commits one for many flushes at a time,
// where one after the other it would commit one for each.
std::string FlushFiles(const std::vector<std::string> &paths) {
  constexpr std::size_t kThreads = 8;
  const std::size_t threads = std::min(kThreads, paths.size());
  std::vector<std::string> failures(threads);
  auto share = [&](std::size_t first) {
    for (std::size_t i = first; i < paths.size() && failures[first].empty(); i += threads) {
      if (!FlushFile(paths[i])) failures[first] = paths[i] + ": " + Reason(errno);
    }
  };
  std::vector<std::thread> running;
  for (std::size_t first = 1; first < threads; ++first) {
    try {
      running.emplace_back(share, first);
    } catch (const std::system_error &) {
      share(first);  // no thread to be had: here, then
    }
  }
  if (threads > 0) share(0);
  for (std::thread &thread : running) thread.join();
  for (const std::string &failure : failures)
    if (!failure.empty()) return failure;
  return std::string();
}

bool Exists(const std::string &path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

bool IsRegular(const std::string &path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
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
  table_.SetTableName(kInterceptedTable);
  journal_.AddMissingFields();
}

bool MessageStore::EmptyRecordsOver(std::int64_t limit) {
  std::int64_t count = 0;
  {
    TableSwitch use(table_, kInterceptedTable);
    count = table_.RecordCount();
  }
  if (count <= limit) return false;
  table_.EmptyTable();
  return true;
}

std::vector<StoredMessage> MessageStore::Records() {
  std::vector<StoredMessage> rows;
  TableSwitch use(table_, kInterceptedTable);
  for (bool more = table_.First(); more; more = table_.Next()) rows.push_back(ReadRecord(table_));
  return rows;
}

std::string MessageStore::RecordRecipient(const std::string &id) {
  TableSwitch use(table_, kInterceptedTable);
  table_.SetIndexName("byStrID");
  return table_.FindKey(id) ? table_.AsString("strTo") : std::string();
}

bool MessageStore::RemoveMessage(const std::string &id) {
  if (!RemoveRecord(id)) return false;
  // Unlisted, the file is no longer the store's: one that cannot go is
  // left behind rather than reported.
  (void)::unlink(MessageFilePath(id).c_str());
  return true;
}

void MessageStore::Clear() {
  // The files first: should MS150 then fail, what remains are records
  // without files, which the list shows and can delete, not files that no
  // record lists.
  (void)DeleteFolderFiles(MessageFolder());
  // The component rests, closed, on MS150.
  table_.EmptyTable();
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

void MessageStore::RecordSeen(const std::vector<std::string> &msgIds) {
  if (msgIds.empty()) return;
  TableSwitch use(table_, kSeenTable, true);
  for (const std::string &msgId : msgIds) table_.Append({TruncateText(msgId, kTextFieldSize)});
  use.Commit();
}

void MessageStore::ForgetSeen(const std::string &msgId) {
  const std::string key = TruncateText(msgId, kTextFieldSize);
  TableSwitch use(table_, kSeenTable, true);
  table_.SetIndexName("byMsgID");
  while (table_.FindKey(key)) table_.Delete();
  use.Commit();
}

bool MessageStore::FindReusable(const std::string *text, PendingMessage &pending) {
  // A copy left by a deletion that was never confirmed is this very
  // message only when its octets are the same (spam often repeats a
  // Message-Id, and a message without one has nothing else to go by).
  std::string written;
  for (const DeletionJournal::Entry &entry :
       journal_.Find(pending.MsgId, DeletionJournal::kReleased)) {
    if (entry.Copy.Known() && !(entry.Copy == pending.Copy)) continue;
    if (!text) {
      if (!ReadFile(pending.TempPath, written)) return false;
      text = &written;
    }
    std::string stored;
    if (!ReadFile(MessageFilePath(entry.Id), stored) || stored != *text || !HasRecord(entry.Id))
      continue;
    pending.Id = entry.Id;
    pending.TempPath.clear();
    pending.Reused = true;
    return true;
  }
  return false;
}

MessageStore::PendingMessage MessageStore::NewPending(const std::string &msgId,
                                                      const CopyRecord &copy) const {
  PendingMessage pending;
  pending.MsgId = TruncateText(msgId, kTextFieldSize);
  pending.Copy = copy;
  pending.Id = NewMessageId();
  pending.TempPath = PendingFilePath(pending.Id);
  return pending;
}

MessageStore::PendingMessage MessageStore::BeginSpam(const std::string &msgId,
                                                     const std::string &text,
                                                     const CopyRecord &copy) {
  PendingMessage pending = NewPending(msgId, copy);
  FindReusable(&text, pending);
  return pending;
}

std::vector<MessageStore::PendingMessage> MessageStore::AdmitSpams(
    const std::vector<PendingMessage> &written, const std::string &account,
    const std::string &accountAddress) {
  std::vector<PendingMessage> admitted = written;
  std::vector<DeletionJournal::Entry> entries;
  for (PendingMessage &pending : admitted) {
    if (FindReusable(nullptr, pending)) {
      JournalSpam(pending, account, accountAddress);
      continue;
    }
    entries.push_back({pending.Id, pending.MsgId, accountAddress, DeletionJournal::kDeleting,
                       account, pending.Copy});
  }
  journal_.Add(entries, [](std::size_t) { ReachCheckPoint(CheckPoint::Journaled); });
  return admitted;
}

void MessageStore::WritePending(const PendingMessage &pending, const std::string &text) const {
  if (pending.Reused) return;
  const std::string failure = WriteCopy(pending.TempPath, text);
  if (!failure.empty())
    throw StoreError("Cannot write the message file " + pending.TempPath + ": " + failure);
  ReachCheckPoint(CheckPoint::CopyWritten);
}

void MessageStore::FlushCopies(const std::vector<PendingMessage> &copies) const {
  if (copies.empty()) return;
  std::vector<std::string> paths;
  paths.reserve(copies.size());
  for (const PendingMessage &copy : copies) {
    // Under its temporary name until it is listed; a reused copy, and one
    // listed already, under its own.
    const bool named = copy.Reused || copy.TempPath.empty() || !IsRegular(copy.TempPath);
    paths.push_back(named ? MessageFilePath(copy.Id) : copy.TempPath);
  }
  std::string failure = FlushFiles(paths);
  if (!failure.empty()) throw StoreError("Cannot put the message file " + failure + " on the disk");
  if (!FlushFolder(MessageFolder()))
    throw StoreError("Cannot put the folder " + MessageFolder() + " on the disk: " + Reason(errno));
}

void MessageStore::FlushJournal() { journal_.Flush(); }

void MessageStore::JournalSpam(const PendingMessage &pending, const std::string &account,
                               const std::string &accountAddress) {
  if (pending.Reused)
    journal_.SetState(pending.Id, DeletionJournal::kDeleting, account);
  else
    journal_.Add({pending.Id, pending.MsgId, accountAddress, DeletionJournal::kDeleting, account,
                  pending.Copy});
  ReachCheckPoint(CheckPoint::Journaled);
}

void MessageStore::RemoveFile(const std::string &path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT && errno != ENOTDIR)
    throw StoreError("Cannot remove the message file " + path + ": " + Reason(errno));
}

void MessageStore::DropPending(const PendingMessage &pending) const {
  if (!pending.Reused && !pending.TempPath.empty()) RemoveFile(pending.TempPath);
}

MessageStore::PendingMessage MessageStore::PrepareSpam(const MailMessage &message,
                                                       const std::string &accountAddress,
                                                       const std::string &account) {
  const std::string text = message.SaveToString();
  PendingMessage pending = BeginSpam(message.MsgId, text, CopyRecord::Of(text));
  WritePending(pending, text);
  try {
    JournalSpam(pending, account, accountAddress);
  } catch (const TableError &) {
    DropPending(pending);
    throw;
  }
  FlushCopies({pending});
  FlushJournal();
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

StoredMessage MessageStore::ListRow(const MailMessage &message, const std::string &accountAddress) {
  return RowOf(std::string(), message, 0, accountAddress);
}

StoredMessage MessageStore::CommitSpam(const PendingMessage &pending, const MailMessage &message,
                                       const std::string &accountAddress, CheckHost *host) {
  return CommitSpam(pending, ListRow(message, accountAddress), host);
}

StoredMessage MessageStore::CommitSpam(const PendingMessage &pending, StoredMessage row,
                                       CheckHost *host) {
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
  // The rename is not flushed to the disk: the content and the journal
  // entry already are, so a crash of the system can at worst leave the
  // message under its temporary name, which Reconcile finishes.
  struct stat info;
  if (::stat(path.c_str(), &info) != 0)
    throw StoreError("Cannot read the size of " + path + ": " + Reason(errno));

  row.Id = pending.Id;
  row.Size = FormatSize(static_cast<std::uint64_t>(info.st_size));
  if (host) host->MessageStored(row);
  AppendRecord(row);
  return row;
}

std::vector<std::exception_ptr> MessageStore::CommitSpams(
    const std::vector<PendingMessage> &pending, std::vector<StoredMessage> rows, CheckHost *host,
    const std::function<void(std::size_t)> &before) {
  std::vector<std::exception_ptr> failures(pending.size());
  std::vector<std::size_t> named;
  for (std::size_t i = 0; i < pending.size(); ++i) {
    try {
      if (before) before(i);
      if (pending[i].Reused) {
        CommitSpam(pending[i], rows[i], host);
        continue;
      }
      const std::string path = MessageFilePath(pending[i].Id);
      if (::rename(pending[i].TempPath.c_str(), path.c_str()) != 0)
        throw StoreError("Cannot name the message file " + path + ": " + Reason(errno) +
                         " (the message stays in " + pending[i].TempPath + ")");
      struct stat info;
      if (::stat(path.c_str(), &info) != 0)
        throw StoreError("Cannot read the size of " + path + ": " + Reason(errno));
      rows[i].Id = pending[i].Id;
      rows[i].Size = FormatSize(static_cast<std::uint64_t>(info.st_size));
      if (host) host->MessageStored(rows[i]);
      named.push_back(i);
    } catch (...) {
      failures[i] = std::current_exception();
    }
  }
  if (named.empty()) return failures;
  // The records in one transaction, committed or not as a whole: a failed
  // append may have undone the transaction, so none after it is tried.
  try {
    TableSwitch use(table_, kInterceptedTable, true);
    for (std::size_t i : named) {
      const StoredMessage &row = rows[i];
      table_.Append({row.Id, TruncateText(row.From, kTextFieldSize),
                     TruncateText(row.Subject, kTextFieldSize), row.Date, row.Size, row.To});
    }
    use.Commit();
  } catch (...) {
    for (std::size_t i : named) failures[i] = std::current_exception();
  }
  return failures;
}

void MessageStore::DiscardSpam(const PendingMessage &pending) {
  if (pending.Reused) {
    journal_.SetState(pending.Id, DeletionJournal::kReleased);
    return;
  }
  DropPending(pending);
  journal_.Remove({pending.Id});
}

void MessageStore::ConfirmDeletions(const std::vector<PendingMessage> &deleted) {
  if (deleted.empty()) return;
  std::vector<std::string> seen;
  for (const PendingMessage &message : deleted)
    if (!message.MsgId.empty()) seen.push_back(message.MsgId);
  if (!seen.empty()) {
    TableSwitch use(table_, kSeenTable, true);
    for (const std::string &msgId : seen) table_.Append({msgId});
    use.Commit();
  }
  // A crash here leaves the entries: the reconciliation releases them, and
  // the messages, gone from the server, are not met again.
  ReachCheckPoint(CheckPoint::SeenRecorded);
  std::vector<std::string> ids;
  for (const PendingMessage &message : deleted) ids.push_back(message.Id);
  journal_.Remove(ids);
}

bool MessageStore::RemoveRecord(const std::string &id) {
  TableSwitch use(table_, kInterceptedTable, true);
  table_.SetIndexName("byStrID");
  bool found = false;
  while (table_.FindKey(id)) {
    table_.Delete();
    found = true;
  }
  use.Commit();
  return found;
}

bool MessageStore::FinishCopy(const DeletionJournal::Entry &entry, CheckHost *host,
                              Reconciliation &result) {
  const std::string temp = PendingFilePath(entry.Id);
  const std::string path = MessageFilePath(entry.Id);
  const bool listed = HasRecord(entry.Id);
  const bool named = IsRegular(path);
  const bool present = named || IsRegular(temp);
  std::string text;
  const bool readable = present && ReadFile(named ? path : temp, text);
  // An entry of an older version has no record of the copy: its copy is
  // taken as whole when it is not empty, as that version did.
  const bool whole = readable && (entry.Copy.Known() ? entry.Copy.Matches(text) : !text.empty());
  if (!whole) {
    // Cut short or never written, so its deletion never took effect: a
    // deletion can take effect only once its copy is on the disk. (A
    // system crash can leave a copy so even after its naming and its
    // record, whose commit need not wait for the disk.) The message is
    // still on the server; its copy goes, listed or not.
    if (!present && !listed) return false;
    if (listed) RemoveRecord(entry.Id);
    RemoveFile(temp);
    if (named) RemoveFile(path);
    ++result.Discarded;
    ReachCheckPoint(CheckPoint::ReconcileDiscarded);
    return false;
  }
  if (!named) {
    if (::rename(temp.c_str(), path.c_str()) != 0)
      throw StoreError("Cannot name the message file " + path + ": " + Reason(errno) +
                       " (the message stays in " + temp + ")");
    ReachCheckPoint(CheckPoint::ReconcileNamed);
  } else {
    RemoveFile(temp);
  }
  if (listed) return true;
  MailMessage message;
  message.LoadMessage(text);
  const StoredMessage row = RowOf(entry.Id, message, text.size(), entry.To);
  AppendRecord(row);
  if (host) host->MessageStored(row);
  ++result.Recovered;
  ReachCheckPoint(CheckPoint::ReconcileListed);
  return true;
}

MessageStore::Reconciliation MessageStore::Reconcile(CheckHost *host) {
  Reconciliation result;
  std::set<std::string> journaled;
  // The copies kept for released entries: a crash of the program may have
  // left them written but not yet on the disk.
  std::vector<PendingMessage> kept;
  for (const DeletionJournal::Entry &entry : journal_.All()) {
    journaled.insert(entry.Id);
    if (entry.State == DeletionJournal::kDeleting) {
      ++result.Released;
      // The Message-Id is recorded only once the deletion is confirmed, but
      // a crash right after that, or an older version, can leave it here.
      if (!entry.MsgId.empty()) ForgetSeen(entry.MsgId);
      if (FinishCopy(entry, host, result)) {
        PendingMessage copy;
        copy.Id = entry.Id;
        copy.Reused = true;
        kept.push_back(copy);
        journal_.SetState(entry.Id, DeletionJournal::kReleased);
        ReachCheckPoint(CheckPoint::ReconcileReleased);
      } else {
        journal_.Remove({entry.Id});
      }
    } else if (!Exists(MessageFilePath(entry.Id)) || !HasRecord(entry.Id)) {
      // Deleted or cleared by the user since: nothing left to reuse.
      journal_.Remove({entry.Id});
    }
  }
  // Temporary copies that no entry names: a copy is written before its
  // entry, so no deletion followed them.
  std::vector<std::string> strays;
  std::error_code error;
  std::filesystem::directory_iterator item(MessageFolder(), error), end;
  for (; !error && item != end; item.increment(error)) {
    const std::string stem = item->path().stem().string();
    if (item->path().extension() == kPendingFileExtension && IsMessageId(stem) &&
        !journaled.count(stem))
      strays.push_back(item->path().string());
  }
  for (const std::string &path : strays) {
    RemoveFile(path);
    ++result.Discarded;
    ReachCheckPoint(CheckPoint::ReconcileDiscarded);
  }
  if (!kept.empty()) {
    FlushCopies(kept);
    FlushJournal();
  }
  return result;
}

int MessageStore::PruneReleased(const std::string &account, const std::string &accountAddress,
                                const MailboxContents &met) {
  std::vector<std::string> gone;
  for (const DeletionJournal::Entry &entry : journal_.All()) {
    if (entry.State != DeletionJournal::kReleased) continue;
    if (entry.Account.empty() ? entry.To != accountAddress : entry.Account != account) continue;
    bool present = true;
    if (!entry.MsgId.empty()) {
      present = met.MsgIds.count(entry.MsgId) > 0;
    } else if (met.AllWithoutIdKnown) {
      CopyRecord copy = entry.Copy;
      std::string stored;
      if (!copy.Known() && ReadFile(MessageFilePath(entry.Id), stored)) copy = CopyRecord::Of(stored);
      present = !copy.Known() || met.Digests.count(copy.Digest) > 0;
    }
    if (!present) gone.push_back(entry.Id);
  }
  journal_.Remove(gone);
  return static_cast<int>(gone.size());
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
