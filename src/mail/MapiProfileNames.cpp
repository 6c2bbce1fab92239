#include "mail/MapiProfileNames.h"

#include <dlfcn.h>

#include <cstring>

#include "mail/Cmapi.h"

namespace qnf {

bool ReadMapiProfileNames(const std::string &installFolder, std::vector<std::string> &names) {
  names.clear();
  void *library = CMapiSession::OpenProvider(installFolder);
  if (library == nullptr) return false;
  const auto list =
      reinterpret_cast<mapi::MapiListProfilesFn>(::dlsym(library, mapi::kListProfilesName));
  const auto release =
      reinterpret_cast<mapi::MapiFreeBufferFn>(::dlsym(library, mapi::kFreeBufferName));
  bool listed = false;
  char *block = nullptr;
  if (list != nullptr && release != nullptr && list(&block) == mapi::SUCCESS_SUCCESS &&
      block != nullptr) {
    for (const char *name = block; *name != '\0'; name += std::strlen(name) + 1)
      names.emplace_back(name);
    listed = true;
  }
  if (block != nullptr && release != nullptr) release(block);
  ::dlclose(library);
  return listed;
}

}  // namespace qnf
