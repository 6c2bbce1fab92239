#include "ui/common/ConfigText.h"

namespace qnf {

std::string TrimBlanks(const std::string &bytes) {
  std::size_t begin = 0, end = bytes.size();
  while (begin < end && static_cast<unsigned char>(bytes[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(bytes[end - 1]) <= ' ') --end;
  return bytes.substr(begin, end - begin);
}

}  // namespace qnf
