#pragma once
// Sets how long queued spam of every check of the test process waits for
// more (SpamDeletions::SetBatchTime) for the life of the object, and puts
// the program's time back afterwards: a long one where a test counts on
// batches made by their size alone, whatever the speed of the machine; a
// short one where it watches the time end a batch.

#include <chrono>

#include "engine/SpamDeletions.h"

namespace qnf::test {

class BatchTime {
 public:
  explicit BatchTime(std::chrono::milliseconds time) { SpamDeletions::SetBatchTime(time); }
  ~BatchTime() { SpamDeletions::SetBatchTime(SpamDeletions::kBatchTime); }
  BatchTime(const BatchTime &) = delete;
  BatchTime &operator=(const BatchTime &) = delete;
};

}  // namespace qnf::test
