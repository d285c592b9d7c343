// A table of a directory named by a system key, opened by path through the
// catalogue (AOpen) for the span of one service call and closed at the end.
#pragma once
#include <string>

struct dir_table {
    int handle = -1;
    // Opens table (a plain file name such as "opdet.m") in the directory of
    // the system key dirkey ("OPFILESDD"). mode and writable as AOpen's;
    // handle stays negative when the open fails (errcode holds the status).
    dir_table(const char* dirkey, const char* table, int mode, int writable);
    ~dir_table();
    dir_table(const dir_table&) = delete;
    dir_table& operator=(const dir_table&) = delete;
    bool ok() const { return handle >= 0; }
    // Closes the table before the object's end: for a call that opens the
    // table itself.
    void close();
    // The path opened ("ce/ceirand.m").
    const std::string& path() const { return path_; }

private:
    std::string path_;
};
