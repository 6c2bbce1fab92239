#pragma once
// How the POP3 and IMAP4 connections report a failure they catch: the
// operation returns its failure value and LastError takes the error's text.

#include <exception>
#include <string>

namespace qnf {

// The text of a caught failure for LastError: every CR LF pair becomes one
// blank, so a two-line text is logged as one line.
std::string FailureText(const std::exception &error);

// Runs `operation`; when it throws, stores the text in `lastError` and
// returns `failure`.
template <typename Result, typename Operation>
Result CatchFailure(std::string &lastError, Result failure, Operation &&operation) {
  try {
    return operation();
  } catch (const std::exception &error) {
    lastError = FailureText(error);
    return failure;
  }
}

}  // namespace qnf
