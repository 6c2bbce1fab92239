#pragma once
// The list files: the friends list, the rejecting list and the filters,
// plain 8-bit text, one entry per line.
//
// Reading splits at CR LF, at a lone CR and at a lone LF; a last line
// without a line end is an entry, a line end at the very end makes no extra
// entry, an empty line is an empty entry, and a NUL byte ends the reading.
// Entries are taken exactly as they stand (no trimming, no case change, no
// removal of duplicates). A missing file is an empty list; no reader
// creates a file.
//
// Writing puts CR LF after every entry, the last one included (an empty
// list is a file of 0 bytes), and always replaces the whole file.
//
// Free functions; safe to call from any thread on different files.

#include <string>
#include <vector>

namespace qnf {

// The three list files, in the data folder.
inline constexpr const char kFriendsListFile[] = "qnfFriends.dat";
inline constexpr const char kRejectingListFile[] = "qnfRejecting.dat";
inline constexpr const char kFiltersListFile[] = "qnfFilters.dat";

enum class ListFileState {
  Read,        // the file was read (it may have held no entries)
  Missing,     // there is no such file: an empty list
  Unreadable,  // the file exists but could not be read (errno is kept)
};

// The entries of a list file's text.
std::vector<std::string> ParseListText(const std::string &text);
// The text a list file holds for these entries.
std::string ListText(const std::vector<std::string> &entries);

// Fills `entries` (emptied first) from the file at `path`.
ListFileState ReadListFile(const std::string &path, std::vector<std::string> &entries);
// The entries of the file at `path`; empty when it is missing or unreadable.
std::vector<std::string> ReadListFile(const std::string &path);

// Writes the whole list to `path`, replacing the file in one step
// (ReplaceFile: a private temporary file beside it, flushed, renamed over
// it), so a failed write never leaves a half-written list. False on
// failure, errno kept; the old file is then unchanged.
bool WriteListFile(const std::string &path, const std::vector<std::string> &entries);

}  // namespace qnf
