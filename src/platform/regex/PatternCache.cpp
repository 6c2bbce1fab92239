#include "platform/regex/PatternCache.h"

#include <mutex>
#include <unordered_map>

#include "platform/regex/RegularExpression.h"

namespace qnf {

std::shared_ptr<const boost::regex> PatternCache::Get(const std::string &pattern) {
  static std::mutex lock;
  static std::unordered_map<std::string, std::shared_ptr<const boost::regex>> cache;
  std::lock_guard<std::mutex> guard(lock);
  auto found = cache.find(pattern);
  if (found != cache.end()) return found->second;
  // Compiled under the lock: two threads never compile the same pattern,
  // and the cost is paid once per process.
  auto compiled = RegularExpression::Compile(pattern);
  cache.emplace(pattern, compiled);
  return compiled;
}

}  // namespace qnf
