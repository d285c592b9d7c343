// Program start of the screen runtime: a bundle hands its command line,
// identity, callbacks and program table to tmain, which chooses the
// program by name, sets up the terminal and calls the program's entry.
//
// Command line of every bundle:
//   bundle [--script FILE] [--transcript FILE] program [parameters...]
// --script runs the program under the script driver (keys and input from
// FILE, see platform/screen/README.md), as does the environment variable
// VESTRA_SCRIPT; the transcript goes to the --transcript file, to
// VESTRA_TRANSCRIPT, or to the standard output.
#pragma once
#include <cstdint>

// The parameters that follow the program name, each a separate text.
// A parameter the command line did not give reads as "".
struct program_params {
    int count = 0;
    const char* const* values = nullptr;
    const char* operator[](int i) const { return i >= 0 && i < count && values[i] ? values[i] : ""; }
};

// A program's entry function. Programs normally end the process
// themselves (finish); when an entry returns, tmain returns its result.
using program_entry = int (*)(program_params params);

// One entry of a bundle's program table. The entries stand in ascending
// byte order of their names; an entry with a null name and a null entry
// ends the table.
struct program_table_entry {
    const char* name;
    program_entry entry;
};

// The version record that the first runtime callback returns.
struct version_record {
    const char* module_code;   // the bundle's code in upper case
    const char* version_text;  // "No Master Version file"
    int32_t number;            // 0
    char date[9];              // "YY/MM/DD"
    unsigned char build[3];    // set per build, read by nobody
};

// Callback slots handed to tmain: slot 1 returns the version record,
// slots 2 to 4 are null.
using runtime_callback = const version_record* (*)();
constexpr int runtime_callback_slots = 4;

// Starts the program named on the command line. identity is the bundle's
// "code\tproduct\tshort code". A name that the program table lacks is
// looked up in unlisted (a table of the same form, or null): the bundle's
// programs that no program table lists but that are started by name; the
// usage message lists the program table only. A missing or unknown
// program name, or a wrong option, gives a usage message on the error
// stream and ends the process with status 2. Under the script driver
// _testing is set. When the entry returns, the finish handlers run (the
// terminal is given back) and its result is returned.
int tmain(int argc, char** argv, const char* identity, const runtime_callback* callbacks,
          const program_table_entry* programs, const program_table_entry* unlisted = nullptr);
