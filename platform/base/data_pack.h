// Packed copies of the data folders: one file holding every file of a
// folder of data files (the message catalogues, the table definitions), so
// that a program starting reads one file where it would read hundreds.
//
// The loose files stay the source: the build makes each pack from them
// (vestra-datapack), and a pack is used only while it still matches its
// folder file for file (the same names, and each the same size and time of
// change). A folder edited, added to or copied without its times since the
// build is read loose, as if there were no pack.
//
// Format: the line "vestra-pack 1", the number of files, then one line a
// file ("NAME<TAB>SIZE<TAB>SECONDS.NANOSECONDS"), then the files' texts one
// after another in that order.
#pragma once
#include <string>
#include <string_view>
#include <vector>

struct data_pack_file {
    std::string name;       // without the folder
    std::string_view text;  // into data_pack::bytes
};

struct data_pack {
    std::vector<char> bytes;            // the whole pack as read (a move keeps the views)
    std::vector<data_pack_file> files;  // in name order
};

// The names of the plain files of dir that end in suffix, sorted; false
// when dir cannot be read.
bool data_folder_files(const std::string& dir, std::string_view suffix, std::vector<std::string>& names);

// Reads the pack of a folder made by this build ("messages", "tables"), for
// the folder dir and its files ending in suffix. True, with out filled,
// when the pack exists and matches the folder as it is now; false when
// there is no such pack, it cannot be read, or the folder differs from it:
// the caller then reads the folder's files itself.
bool data_pack_load(std::string_view kind, const std::string& dir, std::string_view suffix, data_pack& out);

// data_pack_load for the pack at path.
bool data_pack_read(const std::string& path, const std::string& dir, std::string_view suffix, data_pack& out);

// Where this build keeps the pack of a kind.
std::string data_pack_path(std::string_view kind);

// Writes the pack of dir's files ending in suffix to path (by a temporary
// file renamed into place, so that a program starting meanwhile reads the
// old pack or the new, never half of one). Empty when done, else what
// failed.
std::string data_pack_write(const std::string& path, const std::string& dir, std::string_view suffix);
