// The settings that steer which project expense and revenue codes the
// coding screens and checks offer: the type letter (expense, revenue or
// both) and the level setting (all codes, first-level codes only, or
// second-level codes only), kept for the run, and the test of one code
// against them. The purchasing, stock and sales programs share them.
#pragma once

// The type letter: with set non-zero, letter becomes the letter ('E'
// expense, 'R' revenue, 'B' both; any other character gives 'B'). The
// letter after the call; 'B' until one is set. Leaves errcode alone.
char project_type_letter(int set, char letter);

// The level setting: with set non-zero, level becomes the setting (0 all
// codes, 1 first-level codes only, 2 second-level codes only; other values
// are kept and offer every code). The setting after the call; 0 until one
// is set. Leaves errcode alone.
int project_level_setting(int set, int level);

// 1 when the prer.m row (at least 34 bytes: the code of 20 characters at
// 0, the type letter at 32) suits the type letter and the level setting:
// a type letter other than 'B' must be the row's; setting 1 wants a code
// without '-', setting 2 a code with one. Otherwise 0. Leaves errcode
// alone.
int project_code_level_ok(const void* row);
