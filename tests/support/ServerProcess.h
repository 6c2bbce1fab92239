#pragma once
// What the fixtures that run a real server as a child process share.

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace qnf::test {

// True when a TCP connection to 127.0.0.1:`port` is accepted and the
// server's first line begins with `expected`; waits at most 5 s for it.
// `goodbye`, when not empty, is sent after the greeting.
bool LoopbackPortGreets(std::uint16_t port, const std::string &expected,
                        const std::string &goodbye = "");

// Asks the child `pid` to end with SIGTERM, kills it after 10 s, and reaps
// it; sets `pid` to -1. Nothing is done for a pid of 0 or less.
void StopServerProcess(pid_t &pid);

}  // namespace qnf::test
