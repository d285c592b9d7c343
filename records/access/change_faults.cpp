#include "records/access/change_faults.h"

#include <map>
#include <string>
#include <utility>

#include "platform/base/globals.h"
#include "platform/db/dbi.h"

namespace {

// file -> changes still to pass, status of the failing one.
std::map<int, std::pair<int, int>>& armed() {
    static std::map<int, std::pair<int, int>> files;
    return files;
}

// The same by table name, for the tables opened by path.
std::map<std::string, std::pair<int, int>, std::less<>>& armed_tables() {
    static std::map<std::string, std::pair<int, int>, std::less<>> tables;
    return tables;
}

// handle -> table name, of the handles of armed tables.
std::map<int, std::string>& handle_tables() {
    static std::map<int, std::string> handles;
    return handles;
}

int handle_closed(int handle) {
    handle_tables().erase(handle);
    return 0;
}

// Counts a change against an armed entry: the status when it is the one
// to fail (the entry then disarmed), else 0.
template <typename Map, typename It>
int counted(Map& map, It it) {
    if (--it->second.first > 0) return 0;
    const int status = it->second.second;
    map.erase(it);
    return status;
}

}  // namespace

void FileFailChange(int file, int nth, int status) {
    if (nth <= 0)
        armed().erase(file);
    else
        armed()[file] = {nth, status < 0 ? status : -1};
}

void FileFailChangesClear() {
    armed().clear();
    armed_tables().clear();
}

int FileChangeFault(int file) {
    auto& files = armed();
    if (files.empty()) return 0;
    const auto it = files.find(file);
    if (it == files.end()) return 0;
    return counted(files, it);
}

void TableFailChange(std::string_view table, int nth, int status) {
    auto& tables = armed_tables();
    const auto it = tables.find(table);
    if (nth <= 0) {
        if (it != tables.end()) tables.erase(it);
        return;
    }
    tables[std::string(table)] = {nth, status < 0 ? status : -1};
}

void HandleTableOpened(int handle, std::string_view table) {
    if (armed_tables().find(table) == armed_tables().end()) return;
    const errcode_kept kept;
    handle_tables()[handle] = std::string(table);
    onclose_file(handle_closed, handle, 0);
}

int HandleChangeFault(int handle) {
    auto& tables = armed_tables();
    if (tables.empty()) return 0;
    const auto named = handle_tables().find(handle);
    if (named == handle_tables().end()) return 0;
    const auto it = tables.find(named->second);
    if (it == tables.end()) return 0;
    return counted(tables, it);
}
