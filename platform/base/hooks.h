// The registry of hooks: the names of the services that a higher floor has
// registered with a lower one in this process.
//
// A lower floor reaches a higher service through a callback that the
// higher floor registers at start-up. Each registration routine notes its
// own name here when it is given a service, so that a bundle's start-up
// can be checked for every hook its programs need (a hook left without its
// service falls back to its default, which for some behaviour a company
// needs is the wrong thing).
#pragma once
#include <string>
#include <vector>

// Notes that the hook of name (its registration routine's name, with the
// step or slot as "name:n" where one routine serves several) was given a
// service (given true) or had it taken back (given false).
void hook_note(const char* name, bool given);
// True when the hook of name holds a service noted by hook_note.
bool hook_given(const char* name);
// The names of the hooks that hold a service, in byte order.
std::vector<std::string> hooks_given();
// Forgets every note (a test that registers one bundle after another).
void hooks_forget();
