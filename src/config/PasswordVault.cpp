#include "config/PasswordVault.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/os/AppFolders.h"
#include "platform/os/FileWriter.h"

namespace qnf {

static_assert(crypto_secretbox_KEYBYTES == 32, "key size");

namespace {

std::string Errno(const std::string &what) { return what + ": " + std::strerror(errno); }

bool SodiumReady(std::string &error) {
  if (sodium_init() < 0) {
    error = "the cryptography library could not be initialised";
    return false;
  }
  return true;
}

}  // namespace

PasswordVault::PasswordVault(std::string settingsFolder) : folder_(std::move(settingsFolder)) {
  std::memset(key_, 0, sizeof key_);
}

PasswordVault::~PasswordVault() { sodium_memzero(key_, sizeof key_); }

std::string PasswordVault::KeyFilePath() const { return folder_ + "/" + kKeyFileName; }

bool PasswordVault::IsProtected(const std::string &value) {
  return value.compare(0, sizeof kPrefix - 1, kPrefix) == 0;
}

bool PasswordVault::ReadKey(std::string &error) {
  const std::string path = KeyFilePath();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
  if (fd < 0) {
    error = Errno("cannot open the key file \"" + path + "\"");
    return false;
  }
  struct stat info;
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
            info.st_size == static_cast<off_t>(sizeof key_);
  if (ok) {
    size_t done = 0;
    while (ok && done < sizeof key_) {
      ssize_t n = ::read(fd, key_ + done, sizeof key_ - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) ok = false;
      else done += static_cast<size_t>(n);
    }
  }
  ::close(fd);
  if (!ok) {
    sodium_memzero(key_, sizeof key_);
    error = "the key file \"" + path + "\" does not hold a key";
    return false;
  }
  loaded_ = true;
  return true;
}

// Writes a new key to a private temporary file and links it into place
// (ExistingFile::Keep): link() never replaces an existing key, so a key
// made by another run at the same moment wins and is read instead.
bool PasswordVault::CreateKey(std::string &error) {
  if (!AppFolders::MakeFolders(folder_, 0700, &error)) return false;
  unsigned char key[sizeof key_];
  randombytes_buf(key, sizeof key);
  FileWriteError failure;
  const bool written = ReplaceFile(KeyFilePath(), std::string_view(reinterpret_cast<const char *>(key), sizeof key),
                                   ExistingFile::Keep, &failure);
  sodium_memzero(key, sizeof key);
  if (!written && !(failure.Failed == FileWriteError::Step::Link && failure.Errno == EEXIST)) {
    error = failure.Text();
    return false;
  }
  return ReadKey(error);
}

bool PasswordVault::LoadKey(bool create, std::string &error) {
  if (loaded_) return true;
  if (folder_.empty()) {
    error = "no settings folder was given";
    return false;
  }
  if (!SodiumReady(error)) return false;
  struct stat info;
  if (::lstat(KeyFilePath().c_str(), &info) != 0 && errno == ENOENT) {
    if (!create) {
      error = "there is no key file \"" + KeyFilePath() + "\"";
      return false;
    }
    return CreateKey(error);
  }
  return ReadKey(error);
}

bool PasswordVault::Protect(const std::string &plain, std::string &protectedValue, std::string &error) {
  if (!LoadKey(true, error)) return false;
  std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size());
  unsigned char *nonce = sealed.data();
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                        reinterpret_cast<const unsigned char *>(plain.data()), plain.size(), nonce, key_);
  const int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
  std::string encoded(sodium_base64_ENCODED_LEN(sealed.size(), variant), '\0');
  sodium_bin2base64(encoded.data(), encoded.size(), sealed.data(), sealed.size(), variant);
  encoded.resize(std::strlen(encoded.c_str()));
  protectedValue = kPrefix + encoded;
  return true;
}

bool PasswordVault::Unprotect(const std::string &protectedValue, std::string &plain, std::string &error) {
  if (!IsProtected(protectedValue)) {
    error = "the value is not in the protected form";
    return false;
  }
  if (!LoadKey(false, error)) return false;
  const std::string encoded = protectedValue.substr(sizeof kPrefix - 1);
  std::vector<unsigned char> sealed(encoded.size() + 1);
  size_t length = 0;
  if (encoded.empty() ||
      sodium_base642bin(sealed.data(), sealed.size(), encoded.data(), encoded.size(), nullptr, &length,
                        nullptr, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
      length < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
    error = "the protected value is damaged";
    return false;
  }
  std::vector<unsigned char> opened(length - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES + 1);
  if (crypto_secretbox_open_easy(opened.data(), sealed.data() + crypto_secretbox_NONCEBYTES,
                                 length - crypto_secretbox_NONCEBYTES, sealed.data(), key_) != 0) {
    error = "the protected value does not match the key";
    return false;
  }
  plain.assign(reinterpret_cast<const char *>(opened.data()), opened.size() - 1);
  sodium_memzero(opened.data(), opened.size());
  return true;
}

}  // namespace qnf
