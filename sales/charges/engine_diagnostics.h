// The charge engine's trace, error policy and allocator.
//
// The trace (standard error) is on only when RAZEVUDIDIZI is exactly "Y";
// the error level comes from the system key CGERROR: "ABANDON" ends the
// program at a report, "WARNING" shows it as well as logging it, anything
// else only logs it. Both are settled on first use for the whole process.
//
// Blocks of CGCalloc are recorded, when CGMEMFREE is "Y" and tracking has
// been started, so that CGFreeAll releases what the engine took for one
// order in one sweep. Long-lived engine lists are ordinary C++ containers
// and never enter the sweep.
#pragma once
#include <cstddef>
#include <string_view>

#include "sales/charges/cg_value.h"

// -1 when the trace is on, else 0.
int CGDebugEnabled();
// Writes a trace line (printf-style) to standard error when the trace is
// on. Data goes in as arguments, never as the format.
void CGTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// 2 ABANDON, 1 WARNING, 0 otherwise; errcode is left as it was.
int CGErrorLevel();
// Reports an engine error by the level: the run log always; at 1 also a
// pop-up; at 2 the program ends with it.
void CGReportError(std::string_view text);
// Strips one leading double quote and cuts the text at the next one, in
// place; returns the text.
char* CGUnquote(char* text);
// A trace line for a token value (nothing when the trace is off).
void DisplayTokenValue(const CGValue& value, const char* label);

// A zeroed block, recorded while tracking; null when memory is short.
void* CGCalloc(size_t count, size_t size);
// Resizes a block; a tracked block's entry follows it to its new address.
void* CGRealloc(void* block, size_t size);
// Releases a block and forgets it.
void CGFree(void* block);
// Starts tracking when CGMEMFREE is "Y" and it has not started.
void CGStartMemTracking();
// Releases every recorded block and empties the record.
void CGFreeAll();
// Ends tracking; recorded blocks are not released.
void CGStopMemTracking();
// The size recorded for a block, or -1 when it is not recorded.
long CGTrackedSize(const void* block);
// The number of recorded blocks.
int CGTrackedCount();
