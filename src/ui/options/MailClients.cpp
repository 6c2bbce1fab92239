/*
 * Finds installed mail programs by scanning the desktop entries of the user and the system, and
 * turns a chosen entry into a command text. Installed walks the folders in order of precedence and
 * keeps just a name and a file path; the command is read later, when CommandOf loads the entry
 * again. From there the text passes through field-code removal, ExtractProgram and
 * ExpandEnvironment, in that order. Nothing is cached, so each call sees the files and environment
 * as they are then.
 */
#include "ui/options/MailClients.h"

#include <QDir>
#include <QDirIterator>
#include <QSet>

#include "ui/options/DesktopEntry.h"

namespace qnf {

namespace {

constexpr qsizetype kExpansionRoom = 259;

// The order is a precedence: Installed keeps the first file it meets for an id, so the user's
// folder has to lead.
QStringList ApplicationFolders() {
  QStringList folders;
  QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
  if (dataHome.isEmpty()) dataHome = QDir::homePath() + QStringLiteral("/.local/share");
  folders << dataHome + QStringLiteral("/applications");
  QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
  if (dataDirs.isEmpty()) dataDirs = QStringLiteral("/usr/local/share/:/usr/share/");
  for (const QString &dir : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
    folders << QDir(dir).filePath(QStringLiteral("applications"));
  return folders;
}

bool IsMailClient(const DesktopEntry &entry) {
  if (entry.Value(QStringLiteral("Type")) != QLatin1String("Application")) return false;
  if (entry.Value(QStringLiteral("Name")).isEmpty()) return false;
  if (entry.List(QStringLiteral("Categories")).contains(QLatin1String("Email"))) return true;
  return entry.List(QStringLiteral("MimeType")).contains(QLatin1String("x-scheme-handler/mailto"));
}

// Windows-style %NAME% expansion of one text.
QString ExpandReferences(const QString &span) {
  QString out;
  qsizetype i = 0;
  while (i < span.size()) {
    const qsizetype open = span.indexOf(QLatin1Char('%'), i);
    if (open < 0) {
      out += span.mid(i);
      break;
    }
    out += span.mid(i, open - i);
    const qsizetype close = span.indexOf(QLatin1Char('%'), open + 1);
    if (close < 0) {
      out += span.mid(open);
      break;
    }
    const QString name = span.mid(open + 1, close - open - 1);
    if (!name.isEmpty() && qEnvironmentVariableIsSet(name.toLocal8Bit().constData())) {
      out += qEnvironmentVariable(name.toLocal8Bit().constData());
      i = close + 1;
    } else {
      // Not a reference: keep "%NAME" and let the closing "%" start the next one.
      out += span.mid(open, close - open);
      // With A undefined and B set to x, "%A%B%" first yields "%A", then reads "%B%" from the
      // shared percent sign and gives "%Ax". The position still moves forward, as close lies
      // beyond open.
      i = close;
    }
  }
  return out;
}

}  // namespace

QList<MailClient> MailClients::Installed() {
  QList<MailClient> clients;
  QSet<QString> seenIds;
  for (const QString &folder : ApplicationFolders()) {
    QStringList files;
    QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    // The iterator promises no order; sorting makes the list, and the winner among equal ids
    // within a folder, repeatable.
    files.sort();
    const QDir base(folder);
    for (const QString &file : files) {
      // The desktop-file id: the path below the folder with "/" as "-".
      const QString id = base.relativeFilePath(file).replace(QLatin1Char('/'), QLatin1Char('-'));
      if (seenIds.contains(id)) continue;
      // The id is taken before the entry is loaded or judged, so a user's entry that is Hidden,
      // unreadable or no mail client still masks the system entry of that id.
      seenIds.insert(id);
      DesktopEntry entry;
      if (!entry.Load(file)) continue;
      if (entry.Value(QStringLiteral("Hidden")) == QLatin1String("true")) continue;
      if (IsMailClient(entry)) clients.append({entry.Value(QStringLiteral("Name")), file});
    }
  }
  return clients;
}

std::optional<QString> MailClients::CommandOf(const QString &entryPath) {
  DesktopEntry entry;
  if (!entry.Load(entryPath)) return std::nullopt;
  // An entry that loads but has no Exec gives an empty text, not nullopt; callers can tell it from
  // an unreadable file.
  return ExtractProgram(DesktopEntry::CommandWithoutFieldCodes(entry.Value(QStringLiteral("Exec"))));
}

QString MailClients::ExtractProgram(const QString &command) {
  // "/opt/my mail/run" --new in a command gives /opt/my mail/run, without the argument. If the
  // closing quote is absent, everything after the opening one is taken; if the quotes hold
  // nothing, the command stays whole.
  QString text = command;
  if (text.startsWith(QLatin1Char('"'))) {
    QString inner;
    qsizetype i = 1;
    bool closed = false;
    while (i < text.size()) {
      const QChar c = text[i];
      if (c == QLatin1Char('\\') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
        inner.append(QLatin1Char('"'));
        i += 2;
      } else if (c == QLatin1Char('"')) {
        if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
          inner.append(QLatin1Char('"'));
          i += 2;
        } else {
          closed = true;
          break;
        }
      } else {
        inner.append(c);
        ++i;
      }
    }
    Q_UNUSED(closed);
    if (!inner.isEmpty()) text = inner;
  }
  return ExpandEnvironment(text);
}

QString MailClients::ExpandEnvironment(const QString &text) {
  const qsizetype first = text.indexOf(QLatin1Char('%'));
  const qsizetype last = text.lastIndexOf(QLatin1Char('%'));
  // Covers a text without "%", one with a single "%" (distance 0) and a bare "%%" (distance 1),
  // none of which can hold a name.
  if (first < 0 || last - first < 2) return text;
  const QString span = text.mid(first, last - first + 1);
  const QString expanded = ExpandReferences(span);
  if (expanded.size() > kExpansionRoom) return text;
  QString result = text;
  result.replace(span, expanded, Qt::CaseSensitive);
  return result;
}

}  // namespace qnf
