/*
 * Recognises a still encrypted password by its prefix alone, without decrypting.
 */
#include "config/SealedPassword.h"

#include "config/PasswordVault.h"

namespace qnf {

bool PasswordMustBeEnteredAgain(const std::string &password) { return PasswordVault::IsProtected(password); }

}  // namespace qnf
