#pragma once
// The outcome of one classification step of the account check.

#include <cstdint>

namespace qnf {

enum Verdict : std::uint8_t {
  vdKeep = 0,       // keep the message on the server; no further step runs
  vdSpam = 1,       // delete the message on the server and store it
  vdUndecided = 2,  // the next step decides; after the last one it is kept
};

}  // namespace qnf
