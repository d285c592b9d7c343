// Start-up of the vestrad bundle: its own version record and its data handed
// to the screen runtime.
#include "common/startup/startup.h"

const version_record* module_version_record() { return &vestrad_version; }

namespace {
const runtime_callback callbacks[runtime_callback_slots] = {module_version_record, nullptr, nullptr, nullptr};
}  // namespace

int bundle_main(int argc, char** argv) {
    tmain(argc, argv, vestrad_identity, callbacks, vestrad_programs);
    return 0;
}
