#include "mail/LeaveProcess.h"

namespace qnf {

LeaveProcess::~LeaveProcess() { StopProcess(); }

std::vector<std::string> LeaveProcess::GatewayCommandLine(const std::string &installFolder) {
  if (installFolder.empty() || installFolder[0] != '/') return {};
  std::string folder = installFolder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder == "/") folder.clear();
  return {folder + "/" + kGatewayProgram, "c"};
}

bool LeaveProcess::StartProcess(const std::vector<std::string> &commandLine) {
  StopProcess();
  if (!Child_.Start(commandLine)) return false;
  CommandLine_ = commandLine;
  return true;
}

void LeaveProcess::StopProcess() {
  if (CommandLine_.empty()) return;
  Child_.Stop();
  CommandLine_.clear();
}

}  // namespace qnf
