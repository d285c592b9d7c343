// Process entry of the vestras bundle: its hooks registered, the start-up
// hands everything to the screen runtime.
#include "bundles/bundle_hooks.h"
#include "common/screens/startup/startup.h"

int main(int argc, char** argv) {
    vestras_hooks();
    return bundle_main(argc, argv);
}
