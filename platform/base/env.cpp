/*
 * Looks variables up with getenv at each call and keeps no copy, so a change made while the
 * program runs counts from the next call.
 */
#include "platform/base/env.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/base/build_paths.h"

std::string env_text(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

bool env_set(const char* name) { return std::getenv(name) != nullptr; }

bool env_on(const char* name) { return env_text(name) == "1"; }

int lock_retry_ms() { return env_set("SLEEP") ? 10 : 1000; }

void lock_retry_pause() { usleep(static_cast<useconds_t>(lock_retry_ms()) * 1000); }

std::string vestra_home() {
    // An empty VESTRA_HOME is treated like an unset one.
    std::string h = env_text("VESTRA_HOME");
    return h.empty() ? std::string(build_source_dir()) : h;
}

std::string data_path(const std::string& relative) { return vestra_home() + "/data/" + relative; }
