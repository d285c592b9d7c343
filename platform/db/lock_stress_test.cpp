// Sixteen real processes at once on one company, briefly: every invariant
// holds, every process ends, and none stalls on a wait that another one
// causes. The full run is bench/lock_bench.cpp.
#include "platform/db/lock_stress.h"

#include "platform/db/db_test_fixture.h"

namespace {

class ManyClerks : public DbTest {};

TEST_P(ManyClerks, AllFinishBrieflyWithEveryInvariantKept) {
    struct work_case {
        stress_work work;
        int operations;
        int longest_ms;  // far below the store's busy limit and the tries of a minute
    };
    const work_case cases[] = {
        {stress_work::increments, 20, 15000},
        {stress_work::transfers_2, 10, 15000},
        {stress_work::transfers_100, 10, 15000},
        {stress_work::numbering, 10, 15000},
        // A writer that holds the store asks again and again for a row
        // whose holder waits for the store.
        {stress_work::write_then_lock, 20, 5000},
        {stress_work::numbering_in_place, 10, 5000},
    };
    for (const auto& c : cases) {
        stress_options o;
        o.work = c.work;
        o.operations = c.operations;
        stress_result r;
        EXPECT_EQ(stress_run(o, r), 0) << stress_work_name(c.work) << ": " << r.broken;
        EXPECT_EQ(r.errors, 0) << stress_work_name(c.work);
        EXPECT_EQ(r.given_up, 0) << stress_work_name(c.work);
        EXPECT_EQ(r.commits, 16L * c.operations) << stress_work_name(c.work);
        // A clerk waits as long as the others work, not a retry interval
        // and never the store's busy limit.
        EXPECT_LT(r.longest_ms, c.longest_ms) << stress_work_name(c.work);
        std::printf("%s: %ld commits in %.2f s, %ld LOCKED answers, longest %.0f ms\n", stress_work_name(c.work),
                    r.commits, r.seconds, r.locked, r.longest_ms);
    }
}

DB_ON_BOTH_BACKENDS(ManyClerks);

}  // namespace
