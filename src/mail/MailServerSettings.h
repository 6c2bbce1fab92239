#pragma once
// What the POP3 and IMAP4 connections read from an EMAIL_ACCOUNT element.

#include <cstdint>
#include <string>

struct TalqElement;

namespace qnf {

struct MailServerSettings {
  std::string Host;      // INCOMING_SERVER
  std::uint16_t Port = 0;  // SERVER_PORT
  std::string Username;  // ACCOUNT_NAME
  std::string Password;  // PASSWORD

  // Reads the four values through ReadEmailAccount (absent = ""). Throws
  // std::invalid_argument when SERVER_PORT is not plain decimal digits
  // with a value up to 65535 ("", "5x", " 110", "+110" and "70000" all
  // fail), the text of the error naming the value; and, with
  // kAccountPasswordLost, when PASSWORD is one that the configuration
  // could not decrypt (config/SealedPassword.h), so no login is tried.
  static MailServerSettings Read(const TalqElement *account);
  // The settings of a Hotmail/MSN account, whose mailbox the gateway serves
  // (LeaveProcess): the gateway's host and port, and the account's
  // ACCOUNT_NAME and PASSWORD. The account's own INCOMING_SERVER and
  // SERVER_PORT are not read (they may be empty). Throws as Read does for a
  // PASSWORD that could not be decrypted.
  static MailServerSettings ReadGateway(const TalqElement *account);
  // The port text as a port number, by the same rule.
  static std::uint16_t ParsePort(const std::string &text);
};

}  // namespace qnf
