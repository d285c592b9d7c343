// Start-up of the three bundles and the close-all routine.
//
// Each bundle's process entry (bundles/<bundle>.cpp) registers its hooks
// and calls bundle_main, which hands the command line, the bundle's
// identity string, its callback table and its program table to the screen
// runtime's tmain. The three
// bundles differ only in those data, which are kept here side by side.
#pragma once
#include "platform/screen/tmain.h"

// The process entry of a bundle: tmain with the bundle's own data; 0 when
// tmain returns. Each bundle links its own definition.
int bundle_main(int argc, char** argv);
// Registers the hooks of the shared services that every bundle's programs
// use; each bundle's own registration (bundles/bundle_hooks.h) starts with
// it.
void bundle_common_hooks();
// The bundle's version record (callback slot 1); never freed. Each bundle
// links its own definition.
const version_record* module_version_record();

// The data of the three bundles.
extern const char vestrap_identity[];
extern const char vestrad_identity[];
extern const char vestras_identity[];
extern const program_table_entry vestrap_programs[];
extern const program_table_entry vestrad_programs[];
extern const program_table_entry vestras_programs[];
// The programs of each bundle that no program table lists, started by name.
extern const program_table_entry vestrap_unlisted[];
extern const program_table_entry vestrad_unlisted[];
extern const program_table_entry vestras_unlisted[];
extern const version_record vestrap_version;
extern const version_record vestrad_version;
extern const version_record vestras_version;

// Ends a program whose entry is listed in a program table but not built
// yet: the pop-up "program_not_built" names it, and the program finishes
// with status 1. It never pretends to have worked.
[[noreturn]] void program_not_built(const char* name);
