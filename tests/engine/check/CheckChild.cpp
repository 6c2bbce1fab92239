// A check that dies on purpose: the crash tests run it as a child process
// and kill it (SIGKILL, as a power cut or a kill -9 would) at one named
// point of its work, then open its message store again.
//
//   qnf_check_child DATA SERVER_TYPE HOST PORT USER PASSWORD ADDRESS POINT
//
// POINT is "NAME:N": die the N-th time the check point NAME is reached
// (see engine/CheckPoint.h for the names; the reconciliation the check
// starts with reaches the "reconcile-..." points). The lists come from
// DATA. Exits 2 on bad arguments, 3 when the point was never reached.

#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "CheckTestSupport.h"
#include "engine/CheckPoint.h"
#include "support/BatchTime.h"

namespace {

qnf::CheckPoint target;
std::atomic<int> left{0};

void DieAtTarget(qnf::CheckPoint point) {
  if (point == target && left.fetch_sub(1) == 1) ::raise(SIGKILL);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 9) {
    std::fprintf(stderr, "usage: qnf_check_child DATA TYPE HOST PORT USER PASSWORD ADDRESS POINT\n");
    return 2;
  }
  const std::string data = argv[1], point = argv[8];
  const std::size_t colon = point.rfind(':');
  const int count = colon == std::string::npos ? 0 : std::atoi(point.c_str() + colon + 1);
  if (count <= 0 || !qnf::CheckPointByName(point.substr(0, colon), target)) {
    std::fprintf(stderr, "unknown point %s\n", point.c_str());
    return 2;
  }
  left.store(count);
  qnf::SetCheckPointHook(DieAtTarget);
  // Batches made by their size alone, so that a point counted in them (the
  // second barrier, say) is met however slowly the machine runs.
  qnf::test::BatchTime untimed(std::chrono::hours(1));

  qnf::test::TestConfig config;
  TalqElement *account =
      config.AddAccount("Child", argv[2], argv[3], argv[4], argv[5], argv[6], argv[7]);
  qnf::test::RecordingHost host;
  qnf::test::CheckFromFolder(data, config, account, host);
  for (const auto &line : host.Log) std::fprintf(stderr, "%s\n", line.Text.c_str());
  return 3;
}
