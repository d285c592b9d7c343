/*
 * Reads a directory entry by entry, keeps the regular files whose names match, and sorts them, as
 * readdir promises no order.
 */
#include "platform/base/find_files.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>

bool findfiles(const std::string& dir, const std::string& pattern, std::vector<std::string>& names) {
    names.clear();
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return false;
    const std::string prefix = dir.empty() ? "" : (dir.back() == '/' ? dir : dir + "/");
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == ".." || fnmatch(pattern.c_str(), name.c_str(), FNM_PERIOD) != 0) continue;
        struct stat st {};
        // stat follows links, so a link to a plain file is listed; an entry that is gone by now is
        // passed over.
        if (stat((prefix + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        names.push_back(name);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return true;
}
