#include "MessageFolder.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace qnf::bench {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kEnvelope = "From ";
// Enough for the envelope line and the start of the first field.
constexpr std::size_t kHeadSize = 4096;

// `text` past its envelope line, when it starts with one.
std::string_view AfterEnvelope(std::string_view text) {
  if (text.substr(0, kEnvelope.size()) != kEnvelope) return text;
  const std::size_t end = text.find('\n');
  return end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
}

bool ReadFile(const fs::path &path, std::string &content, std::string *error) {
  std::ifstream in(path, std::ios::binary);
  if (in) {
    content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.bad()) return true;
  }
  *error = "cannot read " + path.string() + ": " + std::strerror(errno);
  return false;
}

}  // namespace

bool LooksLikeMail(std::string_view head) {
  head = AfterEnvelope(head);
  // Field names of real mail are letters, digits and hyphens; the wider
  // syntax the standard allows would take a JSON object ("{"id":...) for a
  // header.
  std::size_t n = 0;
  while (n < head.size() && (std::isalnum(static_cast<unsigned char>(head[n])) || head[n] == '-'))
    ++n;
  return n > 0 && n < head.size() && head[n] == ':';
}

std::string AsDelivered(std::string_view text) {
  text = AfterEnvelope(text);
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

bool ReadMessageFolder(const std::string &folder, MessageFolder &out, std::string *error) {
  out = MessageFolder();
  std::vector<std::string> names;
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (it->is_regular_file(typeError))
      names.push_back(it->path().lexically_relative(folder).generic_string());
  }
  if (ec) {
    *error = "cannot read the folder " + folder + ": " + ec.message();
    return false;
  }
  std::sort(names.begin(), names.end());
  std::string content;
  for (const std::string &name : names) {
    if (!ReadFile(fs::path(folder) / name, content, error)) return false;
    if (!LooksLikeMail(std::string_view(content).substr(0, kHeadSize))) {
      out.NotMail.push_back(name);
      continue;
    }
    const std::size_t slash = name.find('/');
    out.Messages.push_back({name,
                            slash == std::string::npos ? std::string() : name.substr(0, slash),
                            AsDelivered(content)});
  }
  return true;
}

}  // namespace qnf::bench
