#include "platform/net/ServerText.h"

namespace qnf {

std::string WithoutSecret(std::string_view text, const std::string &secret) {
  std::string out(text);
  if (secret.size() < 4) return out;
  std::size_t at = 0;
  while ((at = out.find(secret, at)) != std::string::npos) {
    out.replace(at, secret.size(), "***");
    at += 3;
  }
  return out;
}

}  // namespace qnf
