// A password that the configuration could not decrypt at load.
//
// The loader keeps such a value in the protected form in which it stood in
// the file (Configuration::SealedPasswords), so that the right key, put
// back, opens it again; until then it is no password to log in with, and
// whoever would use one fails with one of the texts below instead of
// sending it, or an empty password, to a server.
#pragma once

#include <string>

namespace qnf {

// Whether a password read from the configuration document (as
// GetAttributeText gives it) is such a value. In memory every other
// password is plain, so the protected form tells it, by its prefix; a
// password that itself begins with that prefix is taken for one.
bool PasswordMustBeEnteredAgain(const std::string &password);

// Why an account's check, or a resend, does not log in.
constexpr char kAccountPasswordLost[] =
    "The password of this account could not be decrypted when the configuration was loaded; "
    "enter it again in the account's settings.";
constexpr char kSmtpPasswordLost[] =
    "The SMTP password could not be decrypted when the configuration was loaded; "
    "enter it again in the options.";

}  // namespace qnf
