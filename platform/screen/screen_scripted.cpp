/*
 * Runs work against the script terminal, passing the keys in and the transcript out through two
 * files in a temporary folder that is removed at the end.
 */
#include "platform/screen/screen_scripted.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/base/process.h"
#include "platform/screen/screen_state.h"

namespace {

std::filesystem::path private_folder() {
    const std::string dir = temp_folder_make("vestra-scripted");
    if (dir.empty()) aborterr("cannot make a folder for a scripted screen run");
    return dir;
}

}  // namespace

std::string screen_scripted(const std::string& keys, const std::function<void()>& work) {
    const std::filesystem::path dir = private_folder();
    const std::filesystem::path script = dir / "script", transcript = dir / "transcript";
    // The unnamed stream closes at the end of this statement, so the script is complete on disk
    // before a driver opens it.
    std::ofstream(script) << keys;
    screen_configure(script.string(), transcript.string());
    work();
    screen_configure_forget();  // closes the transcript
    std::stringstream shown;
    shown << std::ifstream(transcript).rdbuf();
    temp_folder_remove(dir.string());
    return shown.str();
}
