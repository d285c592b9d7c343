// Process entry of the vestrad bundle: its hooks registered, the start-up
// hands everything to the screen runtime.
#include "bundles/bundle_hooks.h"
#include "common/screens/startup/startup.h"

int main(int argc, char** argv) {
    vestrad_hooks();
    return bundle_main(argc, argv);
}
