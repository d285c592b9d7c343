// The process side of the runtime: normal and fatal ends, finish handlers,
// unique numbers, the user, program and device, and the run-log sink.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Registers a handler that runs once when the program ends, normally or
// fatally. Handlers run in the reverse order of registration, so the
// runtime's own (closing tables, ending the terminal), registered first,
// run last. The flag is kept for the callers' sake and not interpreted.
void onfinish(int flag, void (*handler)());

// Runs the finish handlers (once) and ends the process with status.
[[noreturn]] void finish(int status);

// Fatal end: runs the finish handlers (which abort an open transaction,
// release this process's locks, close spools and end the terminal), then
// writes the text to the terminal's error stream and the run log, and ends
// the process with status 1.
[[noreturn]] void aborterr(std::string_view text);
// The report language's name for the same end.
[[noreturn]] void er_fatal(std::string_view text);

// Runs the finish handlers now without ending the process (tests, and a
// bundle that leaves through exit()).
void run_finish_handlers();
// True while the finish handlers run: the process has begun to end.
bool process_finishing();

// Where run-log lines go: the print layer installs the program's run log.
// Without a sink, lines go to the terminal's error stream.
using runlog_sink = void (*)(std::string_view line);
void set_runlog_sink(runlog_sink sink);
// Writes one line to the run log through the sink.
void runlog_write(std::string_view line);

// Makes a new folder prefix-XXXXXX under the system's temporary directory
// and returns its path ("" when it cannot be made). The folder and all it
// holds are removed when the process that made it ends through exit (a
// program's finish, the end of main), so that a run that ends early leaves
// nothing behind; a forked child that ends never removes its parent's.
std::string temp_folder_make(std::string_view prefix);
// Removes a folder that temp_folder_make gave, at once, with all it holds.
void temp_folder_remove(const std::string& path);

// The root folder of the companies: VESTRA_ROOT, or ~/.local/share/vestra.
// A relative VESTRA_ROOT is taken from the current directory the first time
// it is asked for, and VESTRA_ROOT is set to that absolute path.
std::string vestra_root();

// A number unique among all processes using the same root (a counter under
// a file lock, 1 to 999999, then round again); from the process id when the
// root cannot be written.
long uniqueno();
// The next number of the root's reference series (never wraps); negative
// when the series cannot be advanced.
long seqno();

// The user, at most 8 characters: the operating system's login of the
// process (the name of its real user). VESTRA_USER names another user only
// where user_may_be_named() holds.
std::string ch_getuser();
// True when VESTRA_USER may name the user: the process runs with no rights
// beyond its real user's (not set-user or set-group) and that user owns
// the folder of the companies and the current company's folder (when it
// is there): the scripted driver and tests on companies of their own.
bool user_may_be_named();
// The running program's name ("vstr_opord"), set by the bundle start.
std::string getprog();
void setprog(std::string_view name);
// The terminal device ("pts/3"), or "batch" without a terminal.
std::string getdev(int flag = 0);

// The runtime's path check: -1 when path names a directory that exists,
// else 0.
int valpath(const char* path);

// The runtime's allocator: plain wrappers over malloc.
void* dy_alloc(size_t size);
void* dy_calloc(size_t count, size_t size);
void dy_free(void* p);
