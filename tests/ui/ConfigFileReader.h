#pragma once
// Reads a saved qnfConf.dat back for assertions: the unscrambled text and
// the attribute names of an element in the order written.

#include <QFile>
#include <QString>
#include <QStringList>
#include <string>

#include "config/Configuration.h"
#include "xml/TalqXML.h"

inline std::string ReadConfigText(const QString &dataFolder) {
  QFile file(dataFolder + "/qnfConf.dat");
  if (!file.open(QIODevice::ReadOnly)) return std::string();
  std::string text = file.readAll().toStdString();
  for (char &c : text) c = static_cast<char>(static_cast<unsigned char>(c) ^ qnf::kScrambleByte);
  return text;
}

inline QStringList AttributeNames(TalqElement *element) {
  QStringList names;
  int32_t cursor = 0;
  while (TalqAttribute *a = TalqNextAttribute(element, &cursor)) names << a->lpszName;
  return names;
}

// The document of the saved file (the caller owns it); null when unreadable.
inline TalqDocument ParseConfigFile(const QString &dataFolder) {
  const std::string text = ReadConfigText(dataFolder);
  if (text.empty()) return TalqDocument();
  return TalqDocument(TalqParseText(text.c_str(), nullptr));
}
