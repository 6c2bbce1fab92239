#pragma once
// The installed mail clients, as the options dialog offers them: the
// desktop entries that declare the Email category or handle mailto links,
// and the command a chosen entry gives for the mail-client field.

#include <QList>
#include <QString>
#include <optional>

namespace qnf {

struct MailClient {
  QString Name;       // the entry's Name, shown in the list
  QString EntryPath;  // the desktop entry file the command is read from
};

class MailClients {
 public:
  // The user's applications folder ($XDG_DATA_HOME/applications) first,
  // then those of $XDG_DATA_DIRS, each in the order of its file names; an
  // entry of the user's hides a system entry of the same desktop-file id,
  // and an entry marked Hidden is left out.
  static QList<MailClient> Installed();

  // The command for the mail-client field from the entry's Exec value, with
  // its field codes removed and then ExtractProgram applied; nothing when
  // the entry cannot be read (the field then keeps its text).
  static std::optional<QString> CommandOf(const QString &entryPath);

  // From a command line: a leading quoted program path alone (its quotes and
  // what follows it dropped; \" and "" inside stand for one quote), else the
  // whole text; then ExpandEnvironment.
  static QString ExtractProgram(const QString &command);

  // Expands %NAME% references in the span from the first to the last "%"
  // (at least one character between them) and replaces every occurrence of
  // that span by its expansion. Undefined names stay as written. An
  // expansion longer than 259 characters leaves the text unchanged.
  static QString ExpandEnvironment(const QString &text);
};

}  // namespace qnf
