// Spool jobs on disk: one plain-text file a job in the company's spool
// directory, pages separated by form feeds, and beside it a small
// description file ("<job file>.job", lines of key=value) that the spool
// command lists.
//
// Job files are named "<number>-<program>.txt" from the runtime's unique
// number, created exclusively so that two jobs never share a file.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// What the description file of a job holds.
struct spool_info {
    long job = 0;
    int type = 0;          // the spool type the program asked for
    std::string title;     // the program's title of the job
    std::string program;   // program that opened it
    std::string user;
    std::string created;   // "DD/MM/YY HH:MM:SS"
    long created_at = 0;   // the same in seconds, for ordering
    std::string closed;    // "" while open
    std::string state;     // "open", "closed", "ended" (closed by the end of the program)
    std::string paper;     // "" for the default paper
    std::string heading;   // text handed over by printspc
    bool background = false;
    int pages = 0;
    long pid = 0;          // process that wrote it
    std::string file;      // job file name, without the directory
};

// True for a plain name: letters, digits, '-', '_' and at most one '.',
// not empty, at most max characters.
bool spool_plain_name(std::string_view s, size_t max);

// The current company: _wdname when the database runtime set it, else
// VESTRA_COMPANY; "" when neither is a plain name.
std::string spool_company();
// "<root>/<company>", "" without a company.
std::string spool_company_dir();
// "<root>/<company>/spool", created when missing; "" without a company or
// when it cannot be created.
std::string spool_dir();

// Creates a new job file in dir for the program (a program name that is
// not a plain name files as "job"); fills info (job, file, pid, created,
// state "open") and returns the open stream, null when no file could be
// made (errno tells why).
std::FILE* spool_create(const std::string& dir, std::string_view program, spool_info& info);

// Writes info to the job's description file (replacing it whole); false on
// failure.
bool spool_write_info(const std::string& dir, const spool_info& info);
// Reads a description file; false when missing or unreadable.
bool spool_read_info(const std::string& dir, const std::string& job_file, spool_info& info);

// The jobs of dir, oldest first. A job still marked open whose process is
// gone is reported with state "unfinished".
std::vector<spool_info> spool_list(const std::string& dir);
// The job with that number; false when there is none.
bool spool_find(const std::string& dir, long job, spool_info& info);
