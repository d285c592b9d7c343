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
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string name = (base / "vestra-scripted-XXXXXX").string();
    std::vector<char> buf(name.begin(), name.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) aborterr("cannot make a folder for a scripted screen run in " + base.string());
    return buf.data();
}

}  // namespace

std::string screen_scripted(const std::string& keys, const std::function<void()>& work) {
    const std::filesystem::path dir = private_folder();
    const std::filesystem::path script = dir / "script", transcript = dir / "transcript";
    std::ofstream(script) << keys;
    screen_configure(script.string(), transcript.string());
    work();
    screen_configure("", "");  // closes the transcript
    std::stringstream shown;
    shown << std::ifstream(transcript).rdbuf();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return shown.str();
}
