// The protected form of PASSWORD values: libsodium secretbox under a random
// per-user key kept in the settings folder, stored as
// "QP1:" + base64url(nonce || box) without padding. The form holds neither a
// double quote nor a control character, so it is a storable value.
#pragma once

#include <string>

namespace qnf {

class PasswordVault {
 public:
  static constexpr char kPrefix[] = "QP1:";
  static constexpr char kKeyFileName[] = "key";

  // settingsFolder holds the key file; it is created (0700) when a key has
  // to be made.
  explicit PasswordVault(std::string settingsFolder);
  ~PasswordVault();
  PasswordVault(const PasswordVault &) = delete;
  PasswordVault &operator=(const PasswordVault &) = delete;

  // Whether a stored value is in the protected form (anything else is a
  // plain password from an older file).
  static bool IsProtected(const std::string &value);

  // Makes the protected form of plain. The key file is created once (0600,
  // never replaced) when missing. False, with the reason, when the key file
  // cannot be made or read or is not a key.
  bool Protect(const std::string &plain, std::string &protectedValue, std::string &error);
  // Turns a protected value back into the password. False, with the
  // reason, when there is no usable key or the value does not decrypt.
  // Never creates a key.
  bool Unprotect(const std::string &protectedValue, std::string &plain, std::string &error);

  std::string KeyFilePath() const;

 private:
  bool LoadKey(bool create, std::string &error);
  bool ReadKey(std::string &error);
  bool CreateKey(std::string &error);

  std::string folder_;
  unsigned char key_[32];
  bool loaded_ = false;
};

}  // namespace qnf
