#pragma once
// Emptying the message folder: the plain files and the empty sub-folders of
// one folder go, the folder itself and every entry whose name begins with a
// dot stay, nothing is removed recursively.

#include <string>

namespace qnf {

// Removes, in the order the file system lists them, the entries of
// `folder` (an absolute path of at least 4 characters; a trailing "/" is
// optional) that are not dot entries: a sub-folder only while it is empty,
// a symbolic link as the link itself (its target is never touched). The
// first entry that cannot be removed stops all further removals, while the
// listing runs on to its end. When the process's current folder is
// `folder`, it first moves to the parent.
//
// Returns false for a path that is too short or holds no "/" (nothing is
// touched), or when an entry could not be removed; true otherwise, also
// when the folder cannot be listed (for instance it does not exist).
bool DeleteFolderFiles(const std::string &folder);

}  // namespace qnf
