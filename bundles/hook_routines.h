// The routines of the code that put a service in place, found in the
// sources themselves whatever their names, so that the account of hooks
// (bundle_hooks_test.cpp) sees a new one the day it is written.
//
// A routine puts a service in place when it takes a function (a function
// pointer, a std::function, or a struct or alias that holds one) and keeps
// it beyond the call in storage of its unit: a variable at file scope, a
// static of its own, or what a function of its unit gives by reference.
// Routines that only call what they are given, hand it on, or keep it in
// an object of the caller's (a browse, a list, a context) keep nothing of
// the process's and are not hooks.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

// One source file: its path below the root and its text.
struct hook_source {
    std::string path;
    std::string text;
};

// The headers and units of the floors named (folders below root), test
// programs and test support left out.
std::vector<hook_source> hook_sources(const std::filesystem::path& root, const std::vector<std::string>& floors);

// One routine that keeps a service.
struct hook_routine {
    std::string name;      // the routine (without a class or namespace)
    std::string file;      // the source that defines it
    std::string kept;      // the parameter it keeps
    bool notes = false;    // its body calls hook_note
    std::string noted;     // the name it notes when given as a literal, else ""
    bool appends = false;  // it adds the service to a list instead of a slot
};

// The routines of the sources that keep a service, in the order found.
std::vector<hook_routine> hook_routines_find(const std::vector<hook_source>& sources);

// The routines the headers declare or call whose name holds "_set_"
// (setters, whether of a hook or of a value).
std::set<std::string> hook_setters_declared(const std::vector<hook_source>& sources);

// The code of text with the insides of comments, string and character
// literals and preprocessor lines blanked, every character in its place.
std::string hook_code_only(const std::string& text);
