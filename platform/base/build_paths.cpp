#include "platform/base/build_paths.h"

#include <map>
#include <mutex>
#include <string>

const char* build_program_path(const char* relative) {
    // Tests start programs from several threads at once: the map of the
    // paths made so far is theirs together. A path once made stays, so the
    // pointer handed out holds after the lock is gone.
    static std::mutex guard;
    static std::map<std::string, std::string> paths;
    const std::string key = relative ? relative : "";
    const std::lock_guard<std::mutex> lock(guard);
    auto it = paths.find(key);
    if (it == paths.end()) it = paths.emplace(key, std::string(build_binary_dir()) + "/" + key).first;
    return it->second.c_str();
}
