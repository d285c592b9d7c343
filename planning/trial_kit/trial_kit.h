// Trial kits: can an assembly be built now, and what is short. One level
// of an assembly's bill is exploded into a work table (phantoms and
// build-through sub-assemblies in their parent's place, the version of
// each line in force on the run date, bulk-issue products left out on
// request); each component gets its requirement, physical, allocated,
// available and short quantities, and the level the number of assemblies
// the stock allows.
#pragma once
#include <string>
#include <vector>

#include "platform/db/dbi.h"

struct bmassd_row;

// One row of the work table (92 bytes, "bm%05.5d.t" in WORKDD): key 1 the
// level and the component, key 2 the component alone.
#pragma pack(push, 1)
struct trial_kit_row {
    char level[2];           // "%02d"
    char component[22];      // warehouse (2) and product (20)
    char nul1;
    char gap_25;
    char line_key[33];       // the assembly line that brought it in
    char nul2;
    double requirement;      // per unit of the assembly shown
    double physical;
    double uninspected;      // taken off when uninspected stock is excluded
    double allocated;
};
#pragma pack(pop)
static_assert(sizeof(trial_kit_row) == 92);

struct trial_kit_options {
    double quantity = 0;      // of the assembly
    long run_day = 0;         // the run date as a day number
    bool shortages_only = false;
    bool no_bulk_issues = false;
    bool exclude_uninspected = false;
};

struct trial_kit_figures {
    double required = 0;
    double available = 0;
    double shortage = 0;
};

class trial_kit {
public:
    // Creates the work table; ok() tells whether it could be.
    trial_kit();
    ~trial_kit();
    trial_kit(const trial_kit&) = delete;
    trial_kit& operator=(const trial_kit&) = delete;
    bool ok() const { return work_.ok() && header_ >= 0 && lines_ >= 0 && stock_ >= 0; }

    // BMSHORT (its first character, upper case) and BMMULTUNIT.
    char short_mode = 'S';
    bool multi_unit = false;
    trial_kit_options options;

    // Adds the components of one level of the assembly to the work table.
    void explode(int level, const std::string& assembly_key, double quantity, bool through);
    // The rows of a level, in component order.
    std::vector<trial_kit_row> rows(int level) const;
    // Erases the rows of a level.
    void erase_level(int level);
    trial_kit_figures figures(const trial_kit_row& row, double quantity) const;
    // The most assemblies the stock of the level allows, cut to decimals.
    double max_production(int level, int decimals) const;
    // Whether the row counts for the display and print.
    bool counts(const trial_kit_row& row, double quantity) const;

    // With BMMULTUNIT: the line's quantity per assembly in the stock unit
    // of its component; true when the line can be used as it now stands.
    bool convert_line(bmassd_row& line) const;

    int header_handle() const { return header_; }
    int lines_handle() const { return lines_; }
    int stock_handle() const { return stock_; }

private:
    dbi_handle work_;  // the work table, dropped with the kit
    int header_ = -1;
    int lines_ = -1;
    int stock_ = -1;
    char path_[256] = {};
    int depth_ = 0;
};

// The stock key as the tables hold it ("%-2.2s%-20.20s").
std::string trial_kit_key(const std::string& warehouse, const std::string& product);
