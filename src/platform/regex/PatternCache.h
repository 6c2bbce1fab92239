#pragma once
// Process-wide cache of compiled built-in patterns. Every pattern is
// compiled once, on first use, and the compiled form is shared, read-only,
// by every matcher of every thread (Boost allows concurrent matching on one
// compiled expression). Entries are never evicted, so only patterns of
// bounded number (those compiled into the program) belong here; user
// filters never do.

#include <memory>
#include <string>

#include <boost/regex.hpp>

namespace qnf {

class PatternCache {
 public:
  // The compiled pattern, or null when it is empty or does not compile
  // (that outcome is cached too). Thread-safe.
  static std::shared_ptr<const boost::regex> Get(const std::string &pattern);
};

}  // namespace qnf
