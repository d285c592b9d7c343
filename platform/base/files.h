// A program's own files (work files, run logs, traces, despatch files,
// selections): the one place where they are opened, read whole, renamed,
// removed and their folders made. A path is used as given, a relative one
// from the current directory; a name taken from a value is joined to its
// folder only when file_plain_name accepts it, so that it cannot lead out.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

// Opens path (fopen modes). Null when it cannot be opened.
std::FILE* file_open(const std::string& path, const char* mode);

// Closes a file of file_open. 0, or -1 when what was written could not be
// flushed to it or the close failed (the writes are then not all in the
// file), and for a null file.
int file_close(std::FILE* file);

// The whole of path into text. False, with text empty, when it cannot be
// read.
bool file_read(const std::string& path, std::string& text);

// True when a file or folder is there at path.
bool file_exists(const std::string& path);

// Removes the file path. 0 when no file is there afterwards (also when
// none was), -1 when it stays.
int file_remove(const std::string& path);

// Renames from to to, replacing a file to. 0, or -1 when from stays as it
// was.
int file_rename(const std::string& from, const std::string& to);

// Makes the folder dir and the folders above it. 0 when it is there
// afterwards, -1 otherwise.
int file_make_dirs(const std::string& dir);

// True for a plain name: letters, digits, '-', '_' and at most one '.',
// not empty, at most max characters.
bool file_plain_name(std::string_view name, size_t max);
