// Many clerks at once: real processes working on one company through the
// runtime as business programs do (locked reads that wait in line, rewrites
// and writes in transactions, numbering in discrete transactions), and the
// invariants that must hold when they are done. The runtime's tests run it
// briefly; bench/lock_bench.cpp runs it in full on each back end.
//
// Each process retries an operation that met LOCKED (abort, give its rows
// back, pause a few milliseconds, try again) up to `tries` times, each wait
// bounded by wait_ms, as a run without a user does; an operation still
// locked then is given up and counted, never retried for ever. In the works
// marked "in place" a locked read is asked again inside the transaction, as
// the programs' own waits for a row do, and only a write that meets LOCKED
// ends the try: so a process may hold what it wrote while it asks.
#pragma once
#include <string>

enum class stress_work {
    increments,    // one row, +1 under its lock
    transfers_2,   // a quantity moved between 2 rows, both locked
    transfers_100, // between 2 of 100 rows, locked in random order
    numbering,     // half number then write, half write then number
    // In place: half write a row and then ask for the counter, half lock
    // the counter and then write.
    write_then_lock,
    numbering_in_place,  // numbering, the series row asked for in place
    // Between 2 of 100 rows, the lower key locked first: the shape a
    // comparison with a plain client can run, which could not retry a
    // deadlock.
    transfers_100_in_order
};

struct stress_options {
    stress_work work = stress_work::increments;
    int processes = 16;
    int operations = 100;  // per process
    int wait_ms = 1000;    // the longest single wait for a row
    int tries = 60;        // waits per operation before it is given up
};

struct stress_result {
    long commits = 0;        // operations committed
    long locked = 0;         // LOCKED answers met (each one retried)
    long given_up = 0;       // operations still locked after every try
    long errors = 0;         // any other failure
    double seconds = 0;      // from the first process's start to the last's end
    double longest_ms = 0;   // longest time from an operation's start to its commit
    std::string broken;      // the invariant that did not hold, "" when all held
};

// Runs the work in opts.processes new processes on the company open in this
// process: makes its tables (st.t, sd.t) first, closes every handle and
// store of this process while the others run, opens the company again
// after, and checks the invariants: increments sum to the commits, transfers
// keep the total, numbering hands out every number once and counts its
// documents. 0 when every process ended and every invariant held, else -1
// (the reason in result.broken).
int stress_run(const stress_options& opts, stress_result& result);

// The work's name for messages ("increments", ...).
const char* stress_work_name(stress_work w);
