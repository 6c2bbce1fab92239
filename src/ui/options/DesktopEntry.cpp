/*
 * Parses the main group of a desktop entry into a key/value map and handles the two text forms of
 * an Exec value. Load fills the map; List goes over a loaded value a second time to split it, so
 * the unescaping done while loading has to leave "\;" intact. The static Exec helpers keep no
 * state: one strips field codes from a command that is already unescaped, the other builds text
 * ready to be written into a file.
 */
#include "ui/options/DesktopEntry.h"

#include <QFile>

namespace qnf {

namespace {

QString UnescapeValue(const QString &raw) {
  QString out;
  out.reserve(raw.size());
  for (qsizetype i = 0; i < raw.size(); ++i) {
    const QChar c = raw[i];
    // A backslash at the very end has nothing to escape and is copied, which also keeps raw[++i]
    // in range.
    if (c != QLatin1Char('\\') || i + 1 == raw.size()) {
      out.append(c);
      continue;
    }
    const QChar n = raw[++i];
    switch (n.unicode()) {
      case 's': out.append(QLatin1Char(' ')); break;
      case 'n': out.append(QLatin1Char('\n')); break;
      case 't': out.append(QLatin1Char('\t')); break;
      case 'r': out.append(QLatin1Char('\r')); break;
      case '\\': out.append(QLatin1Char('\\')); break;
      default:  // ";" in lists and unknown escapes stay for the list splitter
        out.append(QLatin1Char('\\'));
        out.append(n);
    }
  }
  return out;
}

// "%%" is two characters long as well, but "%" is not in the list, so a literal percent argument
// survives.
bool IsFieldCode(const QString &token) {
  static const QString kCodes = QStringLiteral("fFuUdDnNickvm");
  return token.size() == 2 && token[0] == QLatin1Char('%') && kCodes.contains(token[1]);
}

}  // namespace

bool DesktopEntry::Load(const QString &path) {
  // Clearing first means a failed load leaves no keys from an earlier file.
  values_.clear();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  // Desktop entries are small; anything beyond a megabyte is not one.
  if (file.size() > 1024 * 1024) return false;
  const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
  bool inGroup = false, seenGroup = false;
  for (QString line : lines) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#'))) continue;
    if (trimmed.startsWith(QLatin1Char('['))) {
      inGroup = trimmed == QLatin1String("[Desktop Entry]");
      seenGroup = seenGroup || inGroup;
      continue;
    }
    if (!inGroup) continue;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0) continue;
    const QString key = line.left(eq).trimmed();
    if (key.contains(QLatin1Char('['))) continue;
    // The first of several equal keys wins. Blanks are trimmed before unescaping, so a leading
    // "\s" still yields its space.
    if (!values_.contains(key)) values_.insert(key, UnescapeValue(line.mid(eq + 1).trimmed()));
  }
  return seenGroup;
}

QStringList DesktopEntry::List(const QString &key) const {
  QStringList items;
  QString current;
  const QString raw = values_.value(key);
  for (qsizetype i = 0; i < raw.size(); ++i) {
    // "a\;b;;c" gives "a;b" and "c": the escaped semicolon joins the item, and the empty item is
    // dropped.
    if (raw[i] == QLatin1Char('\\') && i + 1 < raw.size() && raw[i + 1] == QLatin1Char(';')) {
      current.append(QLatin1Char(';'));
      ++i;
    } else if (raw[i] == QLatin1Char(';')) {
      if (!current.isEmpty()) items << current;
      current.clear();
    } else {
      current.append(raw[i]);
    }
  }
  if (!current.isEmpty()) items << current;
  return items;
}

QString DesktopEntry::CommandWithoutFieldCodes(const QString &exec) {
  // Walk the arguments as the Exec rules quote them, keeping their text as
  // written, and leave out each argument that is only a field code.
  QStringList kept;
  qsizetype i = 0;
  const qsizetype n = exec.size();
  while (i < n) {
    while (i < n && (exec[i] == QLatin1Char(' ') || exec[i] == QLatin1Char('\t'))) ++i;
    if (i == n) break;
    const qsizetype start = i;
    bool quoted = false;
    while (i < n) {
      const QChar c = exec[i];
      // Skipping the pair keeps an escaped quote from ending the quoted part, so blanks after it
      // stay in the same argument.
      if (quoted && c == QLatin1Char('\\') && i + 1 < n) {
        i += 2;
        continue;
      }
      if (c == QLatin1Char('"')) quoted = !quoted;
      else if (!quoted && (c == QLatin1Char(' ') || c == QLatin1Char('\t'))) break;
      ++i;
    }
    const QString token = exec.mid(start, i - start);
    if (!IsFieldCode(token)) kept << token;
  }
  return kept.join(QLatin1Char(' '));
}

// Works in two passes whose order matters. The path /a$b 5% first becomes "/a\$b 5%" and then
// "/a\\$b 5%%"; a single backslash in the path ends up as four.
QString DesktopEntry::QuoteExecArgument(const QString &argument) {
  QString quoted = QStringLiteral("\"");
  for (QChar c : argument) {
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
        c == QLatin1Char('\\'))
      quoted.append(QLatin1Char('\\'));
    quoted.append(c);
  }
  quoted.append(QLatin1Char('"'));
  // The string escapes of the file format apply on top of the Exec quoting,
  // and "%" is a field-code character in Exec.
  QString escaped;
  for (QChar c : quoted) {
    switch (c.unicode()) {
      case '\\': escaped += QStringLiteral("\\\\"); break;
      case '\n': escaped += QStringLiteral("\\n"); break;
      case '\t': escaped += QStringLiteral("\\t"); break;
      case '\r': escaped += QStringLiteral("\\r"); break;
      case '%': escaped += QStringLiteral("%%"); break;
      default: escaped.append(c);
    }
  }
  return escaped;
}

}  // namespace qnf
