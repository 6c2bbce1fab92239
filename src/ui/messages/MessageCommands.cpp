#include "ui/messages/MessageCommands.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QSaveFile>
#include <QTreeWidget>

#include <cerrno>
#include <cstring>
#include <vector>

#include "config/OptionsValues.h"
#include "engine/ListFile.h"
#include "engine/MessageStore.h"
#include "platform/message/AddressList.h"
#include "platform/message/MailMessage.h"
#include "ui/common/DisplayText.h"
#include "ui/common/Prompter.h"
#include "ui/common/QtDispatcher.h"
#include "ui/main/TfrmMain.h"
#include "ui/messages/TfrmReadMail.h"
#include "ui/messages/TfrmSendMessage.h"

namespace qnf {

namespace {

// The hourglass for the length of a command.
struct WaitCursor {
  WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

QString CannotCreate(const QString &path, const QString &reason) {
  return QStringLiteral("Cannot create file \"%1\". %2").arg(path, reason);
}

QString ErrnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace

bool MessageCommands::LoadStoredMessage(const std::string &id, MailMessage &message) {
  const std::string path = main_.Store().MessageFilePath(id);
  if (message.LoadFromFile(path)) return true;
  Prompter::ShowError(QStringLiteral("Cannot load message from file %1").arg(ToDisplay(path)));
  return false;
}

void MessageCommands::AddToSpamCount(long long delta) {
  QLabel *count = main_.lblSpamCount;
  count->setText(QString::number(count->text().toLongLong() + delta));
}

void MessageCommands::Read() {
  if (main_.GetSelectedMessageId().empty()) return;
  TfrmReadMail viewer(main_, &main_);
  viewer.exec();
}

void MessageCommands::Save() {
  const std::string id = main_.GetSelectedMessageId();
  if (id.empty()) return;
  QFileDialog *dialog = main_.dlgSaveMail;
  if (dialog->exec() != QDialog::Accepted) return;
  const QStringList chosen = dialog->selectedFiles();
  if (chosen.isEmpty()) return;
  // The next save proposes the same name.
  dialog->selectFile(chosen.first());

  MailMessage message;
  if (!LoadStoredMessage(id, message)) return;
  const std::string text = message.SaveToString();
  // Written beside the chosen name and then renamed over it, so a failed
  // write never leaves the user's old file half replaced.
  QSaveFile file(chosen.first());
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
      !file.commit()) {
    Prompter::ShowError(CannotCreate(chosen.first(), file.errorString()));
  }
}

void MessageCommands::AddSenderToFriends() {
  const std::string id = main_.GetSelectedMessageId();
  if (id.empty()) return;
  if (!AskConfirm(QStringLiteral("Add the sender to your friends list?"))) return;
  MailMessage message;
  if (!LoadStoredMessage(id, message)) return;

  const std::string path = main_.Store().DataFolder() + "/" + kFriendsListFile;
  std::vector<std::string> friends;
  if (ReadListFile(path, friends) == ListFileState::Unreadable) {
    // Writing now would replace the list the user has with one entry.
    const int error = errno;
    Prompter::ShowError(QStringLiteral("Cannot open file \"%1\". %2").arg(ToDisplay(path), ErrnoText(error)));
    return;
  }
  friends.push_back(message.From.Address);
  if (!WriteListFile(path, friends)) {
    const int error = errno;
    Prompter::ShowError(CannotCreate(ToDisplay(path), ErrnoText(error)));
  }
}

void MessageCommands::Delete() {
  const std::string id = main_.GetSelectedMessageId();
  if (id.empty()) return;
  if (!AskConfirm(QStringLiteral("Are you sure to delete selected message?"))) return;
  // The row of the identifier read before the question: a check may have
  // put new rows above it while the question was open.
  main_.RemoveMessageRow(id);
  try {
    // Without its record the file stays, and one that cannot be deleted
    // stays without a word.
    main_.Store().RemoveMessage(id);
  } catch (const std::exception &e) {
    Prompter::ShowError(ToDisplay(e.what()));
  }
  // The counter follows the rows, record or no record.
  AddToSpamCount(-1);
}

void MessageCommands::ClearAll() {
  if (main_.ConfirmClear && !AskConfirm(QStringLiteral("Are you sure to delete all spam messages?"))) return;
  QString failure;
  {
    WaitCursor hourglass;
    main_.listMessages->clear();
    try {
      main_.Store().Clear();
    } catch (const std::exception &e) {
      failure = ToDisplay(e.what());
    }
    main_.lblSpamCount->setText(QStringLiteral("0"));
  }
  if (!failure.isEmpty()) Prompter::ShowError(failure);
}

void MessageCommands::Resend() {
  if (main_.GetSelectedMessageId().empty()) return;
  const TalqElement *smtpServer = FindSmtpServer(main_.Config());
  if (ReadSmtpServer(smtpServer).SmtpServer.empty()) {
    // On the page where the server is set up. Whatever is set up now, this
    // resend does not go on.
    if (AskConfirm(QStringLiteral("SMTP server info has not been set up,do you want to set up now?")))
      main_.OpenOptions(OptionsPage::Smtp);
    return;
  }
  if (!AskConfirm(QStringLiteral("Are you sure to resend selected message to your mailbox?"))) return;
  // Read again: the row the user chose, now that the question is answered.
  const std::string id = main_.GetSelectedMessageId();
  if (id.empty()) return;

  std::string recipient;
  try {
    recipient = main_.Store().RecordRecipient(id);
  } catch (const std::exception &e) {
    Prompter::ShowError(ToDisplay(e.what()));
    return;
  }
  MailMessage message;
  if (!LoadStoredMessage(id, message)) return;
  // The account's own address alone receives it, and the text sent says
  // so: the stored To, Cc and Bcc lines would name other people (and a Bcc
  // line would show them to the account).
  message.Recipients = ParseAddressList(recipient);
  message.CcList.clear();
  message.BccList.clear();
  message.SetHeader("To", recipient);
  message.RemoveHeader("Cc");
  message.RemoveHeader("Bcc");

  TfrmSendMessage dialog(main_.Dispatcher(), &main_);
  frmSendMessage = &dialog;
  dialog.MailMessage = &message;
  dialog.SmtpSettings = smtpServer;
  dialog.exec();
  frmSendMessage = nullptr;
}

}  // namespace qnf
