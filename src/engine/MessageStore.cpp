#include "engine/MessageStore.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <uuid/uuid.h>

#include <cstring>

#include "engine/Mimeb64.h"
#include "engine/TruncateText.h"
#include "platform/message/MailMessage.h"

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

// Runs `work` on MS160 opened, and leaves the component closed, without an
// index, on the table it was on, whatever happens.
template <typename Work>
auto WithSeenTable(Table &table, Work work) {
  const std::string remembered = table.TableName();
  table.SetTableName(MessageStore::kSeenTable);
  struct Restore {
    Table &table;
    const std::string &name;
    ~Restore() {
      table.SetIndexName("");
      table.Close();
      table.SetTableName(name);
    }
  } restore{table, remembered};
  table.Open();
  return work(table);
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
  table_.SetTableName(kInterceptedTable);
  if (!table_.Exists()) {
    table_.FieldDefs = InterceptedFields();
    table_.IndexDefs = InterceptedIndexes();
    table_.CreateTable();
  }
  const std::string remembered = table_.TableName();
  table_.SetTableName(kSeenTable);
  struct Restore {
    Table &table;
    const std::string &name;
    ~Restore() { table.SetTableName(name); }
  } restore{table_, remembered};
  if (!table_.Exists()) {
    table_.FieldDefs = SeenFields();
    table_.IndexDefs = SeenIndexes();
    table_.CreateTable();
  }
}

bool MessageStore::LookupSeen(const std::string &msgId) {
  const std::string key = TruncateText(msgId, kTextFieldSize);
  return WithSeenTable(table_, [&](Table &table) {
    table.SetIndexName("byMsgID");
    return table.FindKey(key);
  });
}

void MessageStore::RecordSeen(const std::string &msgId) {
  const std::string key = TruncateText(msgId, kTextFieldSize);
  WithSeenTable(table_, [&](Table &table) {
    table.Append({key});
    return 0;
  });
}

MessageStore::PendingMessage MessageStore::PrepareSpam(const MailMessage &message) {
  PendingMessage pending;
  pending.Id = NewMessageId();
  pending.TempPath = MessageFolder() + "/" + pending.Id + kPendingFileExtension;
  const std::string failure = WriteNewFile(pending.TempPath, message.SaveToString());
  if (!failure.empty())
    throw StoreError("Cannot write the message file " + pending.TempPath + ": " + failure);
  return pending;
}

StoredMessage MessageStore::CommitSpam(const PendingMessage &pending, const MailMessage &message,
                                       const std::string &accountAddress, CheckHost *host) {
  const std::string path = MessageFilePath(pending.Id);
  if (::rename(pending.TempPath.c_str(), path.c_str()) != 0)
    throw StoreError("Cannot name the message file " + path + ": " + Reason(errno) +
                     " (the message stays in " + pending.TempPath + ")");
  // The rename is not flushed to the disk: the content already is, so a
  // crash of the system can at worst leave the message under its
  // temporary name.
  struct stat info;
  if (::stat(path.c_str(), &info) != 0)
    throw StoreError("Cannot read the size of " + path + ": " + Reason(errno));

  StoredMessage row;
  row.Id = pending.Id;
  row.From = DecodeHeader(message.HeaderValue("From"));
  row.Subject = DecodeHeader(message.Subject);
  row.Date = message.Date;
  row.Size = FormatSize(static_cast<std::uint64_t>(info.st_size));
  row.To = accountAddress;
  if (host) host->MessageStored(row);

  table_.Close();
  table_.SetTableName(kInterceptedTable);
  table_.Open();
  struct CloseTable {
    Table &table;
    ~CloseTable() { table.Close(); }
  } close{table_};
  table_.Append({row.Id, TruncateText(row.From, kTextFieldSize),
                 TruncateText(row.Subject, kTextFieldSize), row.Date, row.Size, row.To});
  return row;
}

void MessageStore::DiscardSpam(const PendingMessage &pending) noexcept {
  if (!pending.TempPath.empty()) ::unlink(pending.TempPath.c_str());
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
