// Listing the files of a directory that match a name pattern.
#pragma once
#include <string>
#include <vector>

// The names (without the directory) of the plain files in dir whose name
// matches pattern ('*' any run of characters, '?' one character, "[...]" a
// set; a leading '.' must be matched by a '.' of the pattern), sorted.
// Sub-directories and the entries "." and ".." are never listed. False,
// with names empty, when dir cannot be read.
bool findfiles(const std::string& dir, const std::string& pattern, std::vector<std::string>& names);
