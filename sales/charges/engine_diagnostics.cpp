// The charge engine's trace switch, error policy, value trace and
// allocator.
#include "sales/charges/engine_diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "platform/base/dates.h"
#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/print/runlog.h"
#include "platform/screen/popups.h"
#include "records/catalogue/system_keys.h"

namespace {

int trace_switch = 1;  // 1 unknown, then -1 on or 0 off
int error_level = -1;  // -1 unknown

// Recorded blocks by address, while tracking.
std::map<const void*, size_t>* tracked = nullptr;

}  // namespace

int CGDebugEnabled() {
    // The variable is read only while the switch is 1; both results differ from 1, so later
    // changes to the environment have no effect.
    if (trace_switch == 1) trace_switch = env_text("RAZEVUDIDIZI") == "Y" ? -1 : 0;
    return trace_switch;
}

void CGTrace(const char* format, ...) {
    if (!CGDebugEnabled()) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

int CGErrorLevel() {
    if (error_level < 0) {
        // Held until the block ends, so that the key read does not disturb the errcode of the
        // caller, who may be about to report it.
        errcode_kept kept;
        const char* value = syskey_get("CGERROR", "00");
        std::string text = value ? value : "";
        while (!text.empty() && text.back() == ' ') text.pop_back();
        // Compared after the trailing blanks are cut, so "WARNING  " gives 1; a missing key has
        // become an empty text and gives 0.
        error_level = text == "ABANDON" ? 2 : text == "WARNING" ? 1 : 0;
    }
    return error_level;
}

void CGReportError(std::string_view text) {
    const int level = CGErrorLevel();
    if (level == 2) aborterr(text);  // the fatal end writes the run log itself
    printlog(text);
    if (level == 1) {
        errcode_kept kept;
        poplist({std::string(text)});
    }
}

char* CGUnquote(char* text) {
    if (!text) return text;
    // Moving strlen(text) bytes from the second character takes the terminator along; the ranges
    // overlap, hence memmove. "A"B" with its leading quote becomes A"B", which the next step cuts
    // to A.
    if (text[0] == '"') std::memmove(text, text + 1, std::strlen(text));
    if (char* q = std::strchr(text, '"')) *q = '\0';
    return text;
}

void DisplayTokenValue(const CGValue& value, const char* label) {
    if (!CGDebugEnabled()) return;
    const std::string l = label ? label : "";
    // The type letter decides which member of v is read, so a new type needs its own case here.
    switch (value.type) {
    case 'B':
        CGTrace("DisplayTokenValue: %s : %s\n", ("BOOLEAN: " + l).c_str(), value.v.i ? "TRUE" : "FALSE");
        break;
    case 'D':
        CGTrace("DisplayTokenValue: %s : %s\n", ("DATE: " + l).c_str(), datconv(value.v.i).c_str());
        break;
    case 'E': CGTrace("DisplayTokenValue: %s : %d\n", ("ERROR: " + l).c_str(), value.v.i); break;
    case 'N': CGTrace("DisplayTokenValue: %s : %f\n", ("NUMERIC: " + l).c_str(), value.v.n); break;
    case 'S':
        CGTrace("DisplayTokenValue: %s : %s\n", ("STRING: " + l).c_str(), value.v.s ? value.v.s : "");
        break;
    case 'U': CGTrace("DisplayTokenValue: %s : %c\n", ("UNDEFINED: " + l).c_str(), value.type); break;
    default: CGTrace("DisplayTokenValue: %s : ????\n", ("UNKNOWN TYPE: " + l).c_str()); break;
    }
}

void* CGCalloc(size_t count, size_t size) {
    // Zero counts and sizes are raised to 1 to get a real block, while the record keeps the size
    // asked for, which can be 0.
    void* block = std::calloc(count ? count : 1, size ? size : 1);
    if (block && tracked) (*tracked)[block] = count * size;
    return block;
}

void* CGRealloc(void* block, size_t size) {
    void* moved = std::realloc(block, size ? size : 1);
    // On failure the old block is still valid and its entry untouched, so the caller still has to
    // free it.
    if (!moved) return nullptr;
    if (tracked) {
        const bool known = block && tracked->erase(block) > 0;
        // A block taken before tracking began stays unrecorded when resized, which keeps it out of
        // the sweep; a null block counts as a new one and is recorded.
        if (known || !block) (*tracked)[moved] = size;
    }
    return moved;
}

void CGFree(void* block) {
    if (!block) return;
    if (tracked) tracked->erase(block);
    std::free(block);
}

void CGStartMemTracking() {
    // An existing record is kept, since replacing it would lose the blocks already in it.
    if (!tracked && env_text("CGMEMFREE") == "Y") tracked = new std::map<const void*, size_t>;
}

void CGFreeAll() {
    if (!tracked) return;
    // Pointers to recorded blocks dangle after this, so they must not go to CGFree again. Tracking
    // itself stays on for the next blocks.
    for (const auto& [block, size] : *tracked) std::free(const_cast<void*>(block));
    tracked->clear();
}

void CGStopMemTracking() {
    delete tracked;
    tracked = nullptr;
}

long CGTrackedSize(const void* block) {
    if (!tracked) return -1;
    // Absence is -1 and not 0, because 0 is a size that can be recorded.
    const auto it = tracked->find(block);
    return it == tracked->end() ? -1 : static_cast<long>(it->second);
}

int CGTrackedCount() { return tracked ? static_cast<int>(tracked->size()) : 0; }
