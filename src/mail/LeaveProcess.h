#pragma once
// Holder of the Hotmail/MSN gateway program `orvel` for the length of one
// account check: the gateway serves the web-mail account as a POP3 server
// on 127.0.0.1:52150, and the checking engine talks POP3 to it.
//
// The holder is started on the checking thread and stopped on the
// user-interface thread after that thread has finished; it is never used by
// two threads at once and does not lock.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/os/ChildProcess.h"

namespace qnf {

class LeaveProcess {
 public:
  // Name of the gateway program in the install folder.
  static constexpr char kGatewayProgram[] = "orvel";
  // Where the gateway serves POP3.
  static constexpr char kGatewayHost[] = "127.0.0.1";
  static constexpr std::uint16_t kGatewayPort = 52150;

  LeaveProcess() = default;
  // StopProcess.
  ~LeaveProcess();
  LeaveProcess(const LeaveProcess &) = delete;
  LeaveProcess &operator=(const LeaveProcess &) = delete;

  // The gateway's command line: {installFolder + "/orvel", "c"}. The program
  // is taken from the install folder alone, never from the data folder or
  // PATH; an install folder that is not an absolute path gives an empty
  // command line, which StartProcess refuses.
  static std::vector<std::string> GatewayCommandLine(const std::string &installFolder);

  // Starts the program of commandLine[0] (an absolute path) with exactly
  // these arguments and does not wait for it. A child still held is stopped
  // first. True when the child was created; false leaves the holder empty.
  bool StartProcess(const std::vector<std::string> &commandLine);

  // Asks the child to quit (SIGTERM) and reaps it; SIGKILL when it has not
  // ended within a short grace time. Nothing held: nothing done.
  void StopProcess();

  // The command line of the child being held; empty when none is held.
  const std::vector<std::string> &CommandLine() const { return CommandLine_; }
  const ChildProcess &Child() const { return Child_; }

 private:
  ChildProcess Child_;
  std::vector<std::string> CommandLine_;
};

}  // namespace qnf
