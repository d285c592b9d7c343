// Shared by the units of works order costing.
#pragma once

constexpr int FILE_BMWOCSTLN = 1011;

// A read of key (key 1) with lock that waits while another user holds
// the row: with a user, the pop-up paces the tries; a run without one
// gives up after about a minute with the message and key in its run log.
int wo_costs_locked_read(int handle, char* key, void* row, int length, const char* popup);

// The two line counters of one costing run (lines of the bill in use,
// lines of the alternative bill), set to 0 by wo_cost_header.
void wo_cost_counters_reset();
