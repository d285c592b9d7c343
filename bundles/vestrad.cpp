// Process entry of the vestrad bundle: the start-up hands everything to the
// screen runtime.
#include "common/startup/startup.h"

int main(int argc, char** argv) { return bundle_main(argc, argv); }
