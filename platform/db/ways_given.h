// The count of ways a process gave to other writers of its stores.
#pragma once

// How many writes (or first writes of a transaction) the stores have
// answered LOCKED in this process so that another writer could go first,
// as dbi_write says; it only grows. A unit of work that failed tells by it
// that it was given way rather than refused.
unsigned long dbi_ways_given();
