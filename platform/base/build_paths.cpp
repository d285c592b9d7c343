#include "platform/base/build_paths.h"

#include <map>
#include <string>

const char* build_program_path(const char* relative) {
    static std::map<std::string, std::string> paths;
    const std::string key = relative ? relative : "";
    auto it = paths.find(key);
    if (it == paths.end()) it = paths.emplace(key, std::string(build_binary_dir()) + "/" + key).first;
    return it->second.c_str();
}
