// The site's answers to the terms of the extension items' installed rules:
// feature switches by their names, installed projects, and system keys.
// The answer hook of fx_rule.h is connected to fx_switch_answer when the
// program starts; a test may install a hook of its own over it.
#pragma once
#include <string_view>

#include "records/extensions/fx_rule.h"

// A switch without arguments: 0 off, any other value on.
using fx_switch_fn = int (*)();

// The switch of that name ("using_da0370", "syskey_ba_local"), or null.
// Leaves errcode alone.
fx_switch_fn fx_switch_find(std::string_view name);

// The answer to one term: a named switch's own answer, using_project for a
// project code, syskey_yes (options "00") for "yes:", 1 or 0 for "set:"
// (the key's value is not empty). A switch name that is not known ends the
// program ("Extension rule names an unknown switch <name>"). errcode is
// the switch's or the key read's.
int fx_switch_answer(const fx_term& term);

// True when the answer hook was put in place as the program started
// (callers ask it so that the hook's unit is always part of the program).
bool fx_switches_connected();
