// The registry of hooks (see hooks.h).
#include "platform/base/hooks.h"

#include <set>

namespace {

// Built at the first call, so a hook noted during another file's static initialisation finds it
// ready. The set keeps a name once however often it is noted.
std::set<std::string>& given_hooks() {
    static std::set<std::string> names;
    return names;
}

}  // namespace

void hook_note(const char* name, bool given) {
    if (!name) return;
    if (given)
        given_hooks().insert(name);
    else
        given_hooks().erase(name);
}

bool hook_given(const char* name) { return name && given_hooks().count(name) != 0; }

std::vector<std::string> hooks_given() { return {given_hooks().begin(), given_hooks().end()}; }

void hooks_forget() { given_hooks().clear(); }
