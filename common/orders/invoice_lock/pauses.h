// Pauses of the retry loops: the process sleeps, the processor is free.
#pragma once

// Pauses the process for n whole seconds (nothing for n of 0 or less).
// 0 always; errcode untouched.
int sleep_seconds(int n);
// Pauses the process for n milliseconds (nothing for n of 0 or less).
// 0 always; errcode untouched.
int sleep_millis(long n);
