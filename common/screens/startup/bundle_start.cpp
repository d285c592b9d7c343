// Start-up of one bundle, compiled once per bundle with VESTRA_BUNDLE set
// to its code (vestrap, vestrad, vestras): its own version record and its
// data handed to the screen runtime. The bundle's process entry registers
// its hooks before it calls bundle_main.
#include "common/screens/startup/startup.h"


#define VESTRA_JOIN2(a, b) a##b
#define VESTRA_JOIN(a, b) VESTRA_JOIN2(a, b)
#define BUNDLE_DATA(suffix) VESTRA_JOIN(VESTRA_BUNDLE, suffix)

const version_record* module_version_record() { return &BUNDLE_DATA(_version); }

namespace {
const runtime_callback callbacks[runtime_callback_slots] = {module_version_record, nullptr, nullptr, nullptr};
}  // namespace

int bundle_main(int argc, char** argv) {
    tmain(argc, argv, BUNDLE_DATA(_identity), callbacks, BUNDLE_DATA(_programs), BUNDLE_DATA(_unlisted));
    return 0;
}
