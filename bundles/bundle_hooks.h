// The hooks each bundle registers at its start: the services of the
// business areas that the lower floors reach through callbacks. A bundle's
// process entry calls its own routine before bundle_main; a test calls it
// to see what the bundle's programs find registered.
#pragma once

void vestrap_hooks();
void vestrad_hooks();
void vestras_hooks();
