// Start-up of the vestras bundle: its own version record and its data handed
// to the screen runtime.
#include "common/startup/startup.h"

const version_record* module_version_record() { return &vestras_version; }

namespace {
const runtime_callback callbacks[runtime_callback_slots] = {module_version_record, nullptr, nullptr, nullptr};
}  // namespace

int bundle_main(int argc, char** argv) {
    tmain(argc, argv, vestras_identity, callbacks, vestras_programs);
    return 0;
}
