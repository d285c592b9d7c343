// The rerun of a unit of work whose store gave way to another writer, as
// the number series' takes and the single writes of waiting_read.h are run
// again.
#pragma once
#include <functional>

#include "records/access/waiting_read.h"

// Runs work (one unit of work: a transaction of its own, taken back whole
// when it fails, with the rows it took given back) again from its start
// for as long as a try failed because the store gave way: it answered
// ROW_GIVEN_WAY, or a negative status after a write of it was answered
// LOCKED for another writer to go first (dbi_ways_given). A pause apart, at
// most ROW_LOCK_TRIES tries. Inside a caller's transaction the try cannot
// be taken back alone: it runs once, and a try that gave way answers
// ROW_GIVEN_WAY for the caller's own unit to be run again. What work
// answered last; ROW_GIVEN_WAY, with errcode LOCKED, when the store still
// gave way, which the caller tells as a lock.
int work_giving_way(const std::function<int()>& work);
