// Where this build's trees are: set when the build is configured, in one
// generated source file, so that no other file's compile command holds a
// path and a clone in another folder compiles to the same objects.
#pragma once

// The source tree: the default data home (VESTRA_HOME overrides it).
const char* build_source_dir();
// The build tree.
const char* build_binary_dir();
// build_binary_dir() joined with a path relative to it (a program of the
// build, "bundles/vestrad"); the text lives as long as the process.
const char* build_program_path(const char* relative);
