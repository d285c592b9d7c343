#include "records/access/change_faults.h"

#include <map>
#include <utility>

namespace {

// file -> changes still to pass, status of the failing one.
std::map<int, std::pair<int, int>>& armed() {
    static std::map<int, std::pair<int, int>> files;
    return files;
}

}  // namespace

void FileFailChange(int file, int nth, int status) {
    if (nth <= 0)
        armed().erase(file);
    else
        armed()[file] = {nth, status < 0 ? status : -1};
}

void FileFailChangesClear() { armed().clear(); }

int FileChangeFault(int file) {
    auto& files = armed();
    if (files.empty()) return 0;
    const auto it = files.find(file);
    if (it == files.end()) return 0;
    if (--it->second.first > 0) return 0;
    const int status = it->second.second;
    files.erase(it);
    return status;
}
