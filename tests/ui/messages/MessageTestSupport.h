#pragma once
// What the message-command tests share: a recorder that answers every box,
// messages stored through the core's message store in a test's own data
// folder, the rows of the main window's list, and a watcher that acts on
// the next modal dialog of a kind.

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <functional>
#include <string>
#include <vector>

#include "engine/MessageStore.h"
#include "platform/message/MailMessage.h"
#include "ui/common/Prompter.h"
#include "ui/main/TfrmMain.h"
#include "xml/TalqXML.h"

namespace msgtest {

using qnf::Prompter;

// Records every box; confirmations take the queued answers (No when none
// is queued). `OnBox` runs inside a box, as a user's doing would.
struct Boxes {
  struct Seen {
    QString Kind;  // "info", "confirm", "error", "warning"
    QString Text;
  };
  QList<Seen> All;
  QList<bool> Answers;
  std::function<void(const QString &text)> OnBox;

  Boxes() {
    Prompter::SetAnswerer([this](Prompter::Kind kind, const QString &text) {
      static const char *const names[] = {"info", "confirm", "error", "warning"};
      All.append({QString::fromLatin1(names[static_cast<int>(kind)]), text});
      if (OnBox) OnBox(text);
      return kind == Prompter::Kind::Confirm && !Answers.isEmpty() ? Answers.takeFirst() : false;
    });
  }
  ~Boxes() {
    Prompter::SetAnswerer({});
  }
  QStringList Texts() const {
    QStringList texts;
    for (const Seen &seen : All) texts << seen.Text;
    return texts;
  }
  QStringList Kinds() const {
    QStringList kinds;
    for (const Seen &seen : All) kinds << seen.Kind;
    return kinds;
  }
};

// A small message in the form servers deliver, with CR LF line ends.
inline std::string Message(const std::string &from, const std::string &subject,
                           const std::string &extraHeaders = std::string(),
                           const std::string &body = "Buy now.\r\n") {
  return "From: " + from + "\r\nTo: user@example.org\r\nSubject: " + subject +
         "\r\nDate: Mon, 1 Jan 2024 12:00:00 +0000\r\nMessage-Id: <" + subject + "@spam.example>\r\n" +
         extraHeaders + "\r\n" + body;
}

// Stores a message as a check does (message file, MS150 record); returns
// its identifier.
inline std::string Store(const QString &dataFolder, const std::string &raw,
                         const std::string &accountAddress = "me@example.org") {
  qnf::MessageStore store(dataFolder.toStdString());
  QDir().mkpath(dataFolder + "/MsgStore");
  store.CreateTables();
  qnf::MailMessage message;
  message.LoadMessage(raw);
  const qnf::MessageStore::PendingMessage pending = store.PrepareSpam(message);
  const std::string id = store.CommitSpam(pending, message, accountAddress, nullptr).Id;
  // Its deletion done with, as after a whole check (MS160 left as it was).
  store.Journal().Remove({pending.Id});
  return id;
}

inline QTreeWidget *List(qnf::TfrmMain &main) { return main.findChild<QTreeWidget *>("listMessages"); }
inline QString Count(qnf::TfrmMain &main) { return main.findChild<QLabel *>("lblSpamCount")->text(); }

inline std::string RowIdOf(const QTreeWidgetItem *row) {
  const QByteArray id = row->data(0, Qt::UserRole).toByteArray();
  return std::string(id.constData(), static_cast<std::size_t>(id.size()));
}

// The identifiers of the list's rows, top first.
inline std::vector<std::string> RowIds(qnf::TfrmMain &main) {
  std::vector<std::string> ids;
  QTreeWidget *list = List(main);
  for (int i = 0; i < list->topLevelItemCount(); ++i) ids.push_back(RowIdOf(list->topLevelItem(i)));
  return ids;
}

inline bool Select(qnf::TfrmMain &main, const std::string &id) {
  QTreeWidget *list = List(main);
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    if (RowIdOf(list->topLevelItem(i)) == id) {
      list->setCurrentItem(list->topLevelItem(i));
      return true;
    }
  return false;
}

// The strIDs of MS150, in natural order.
inline std::vector<std::string> RecordIds(qnf::TfrmMain &main) {
  std::vector<std::string> ids;
  qnf::Table &table = main.Store().DbTable();
  table.Open();
  for (bool more = table.First(); more; more = table.Next()) ids.push_back(table.AsString("strID"));
  table.Close();
  return ids;
}

inline qint64 SeenCount(qnf::TfrmMain &main) {
  qnf::Table &table = main.Store().DbTable();
  table.SetTableName("MS160");
  table.Open();
  const qint64 count = table.RecordCount();
  table.Close();
  table.SetTableName("MS150");
  return count;
}

inline QByteArray ReadAll(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool WriteAll(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Sets an attribute of a configuration element (made when missing).
inline void SetAttribute(TalqElement *element, const char *name, const std::string &value) {
  const std::string quoted = TalqQuote(value);
  if (TalqAttribute *attribute = TalqFindAttribute(element, name)) {
    TalqFreeString(attribute->lpszValue);
    attribute->lpszValue = TalqStrDup(quoted.c_str());
  } else {
    TalqAppendAttribute(element, name, quoted.c_str(), 4);
  }
}

// Runs `act` on the next modal widget of type T once it is up, from the
// event loop of the dialog's own exec. After 30 s it gives up and rejects
// whatever modal dialog is still open, so a test that goes wrong fails
// instead of hanging (it then sees that `act` never ran, or that the
// dialog did not close).
template <typename T>
class WhenModal {
 public:
  explicit WhenModal(std::function<void(T *)> act) : act_(std::move(act)) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget *modal = QApplication::activeModalWidget();
      if (deadline_.hasExpired(30000)) {
        if (auto *dialog = qobject_cast<QDialog *>(modal)) dialog->reject();
        return;
      }
      T *widget = qobject_cast<T *>(modal);
      if (!widget || !widget->isVisible() || runs_) return;
      ++runs_;
      act_(widget);
    });
    deadline_.start();
    timer_.start();
  }
  int Runs() const { return runs_; }

 private:
  std::function<void(T *)> act_;
  QTimer timer_;
  QElapsedTimer deadline_;
  int runs_ = 0;
};

}  // namespace msgtest
