// The project analysis of operations on a temporary company: the slots and
// resource codes taken from machines, work centres, operators and skills,
// the defaults that fill what they leave blank, and the switch of resource
// postings.
#include "common/projects/works_projects/operation_projects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/strings.h"
#include "tables/extensions_projects_works.h"
#include "tables/works_orders.h"

namespace {

using namespace common_test;

// Checks the settling, default, copy and blanking routines, mostly against rows written to a
// temporary company. The suite set-up writes the resources once; each table case then sets the
// system keys, loads the fields, calls the routine and compares the fields as trimmed text.
// Expected texts name their source: "M2-SET" comes from a machine, "D-MWRUN" from a default key
// and "OLD3" from the state before. The copy test uses plain buffers and needs neither rows nor
// keys.
TempCompanyEnvironment* const company = temp_company();

// Drops trailing spaces, so a padded field and a zeroed one give the same text. Only the copy test
// looks at the raw bytes.
std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// Operation project postings on; resource postings as asked.
void switches_on(bool resource_postings) {
    set_projects({"DA0550"});
    for (const char* k : {"PR_INSTAL", "BM_INSTAL", "BMPRPOST", "WS_INSTAL", "WSPRPOST"}) set_key(k, "YES");
    // Written in both cases, "NO" included, so that no case depends on a value set by an earlier
    // one.
    set_key("WSRLPOST", resource_postings ? "YES" : "NO");
}

void defaults(const char* analysis, const char* overhead, const char* labour, const char* operation) {
    set_key("WSPROPANAL", analysis);
    set_key("WSPROVRBRK", overhead);
    set_key("WSPRLABBRK", labour);
    set_key("WSPROPBRK", operation);
    // Each default key gets a value made from its own name without the first four characters:
    // "WSPRMWSET" holds "D-MWSET" and "WSRLMWRES" holds "D-MWRES". The remaining names are all
    // different, so a result shows which key was read. A new key added here must keep that true.
    for (const char* k : {"WSPRMWOVR", "WSPRMWSET", "WSPRMWRUN", "WSPRMWDEL", "WSPROSLAB", "WSPROSSET", "WSPROSRUN",
                          "WSPROPOVR", "WSPROPLAB", "WSPROPSET", "WSPROPRUN", "WSPROPDEL", "WSRLMWRES", "WSRLOSRES"})
        set_key(k, (std::string("D-") + (k + 4)).c_str());
}

// Writes a resource as two rows, the base row and the extension with its project codes. expense
// needs one entry for each code of the extension, three for machines and work centres and two for
// operators and skills, as the indexing is unchecked.
template <class Base, class Ext>
void put_resource(const char* base_path, const char* ext_path, const char* code, std::vector<const char*> expense,
                  const char* resource) {
    Base b{};
    field_set(b.code, code);
    put_row(base_path, b);
    Ext x{};
    // The extension row carries the code of its base row, so both must be given the same text.
    field_set(x.base_key, code);
    field_set(x.expense_0, expense[0]);
    field_set(x.expense_1, expense[1]);
    // Decided at compile time, so the two-entry lists of operators and skills are not indexed at
    // 2.
    if constexpr (requires { x.expense_2; }) field_set(x.expense_2, expense[2]);
    field_set(x.resource_code, resource);
    put_row(ext_path, x);
}

class OperationProjects : public ::testing::Test {
protected:
    // Runs once for the suite, and the cases only read these rows. The tables are emptied first,
    // so the rows below are the only resources the cases can find.
    static void SetUpTestSuite() {
        for (const char* t : {"ws/wsmc.m", "ws/wsmcpr.m", "ws/wswc.m", "ws/wswcpr.m", "ws/wsem.m", "ws/wsempr.m",
                              "ws/wssk.m", "ws/wsskpr.m"})
            clear_table(t);
        put_resource<wsmc_row, wsmcpr_row>("ws/wsmc.m", "ws/wsmcpr.m", "MC1", {"M1-SET", "M1-RUN", "M1-DEL"}, "R-MC1");
        // MC2 lacks a run code and a resource code, so an operation moved to it must get exactly
        // those two from the defaults: "D-MWRUN" and "D-MWRES".
        put_resource<wsmc_row, wsmcpr_row>("ws/wsmc.m", "ws/wsmcpr.m", "MC2", {"M2-SET", "", "M2-DEL"}, "");
        // WC1 lacks only the delay code, which makes "D-MWDEL" the expected text in slot 2.
        put_resource<wswc_row, wswcpr_row>("ws/wswc.m", "ws/wswcpr.m", "WC1", {"W1-SET", "W1-RUN", ""}, "R-WC1");
        put_resource<wsem_row, wsempr_row>("ws/wsem.m", "ws/wsempr.m", "OP1", {"O1-SET", "O1-RUN"}, "R-OP1");
        put_resource<wssk_row, wsskpr_row>("ws/wssk.m", "ws/wsskpr.m", "SK1", {"S1-SET", "S1-RUN"}, "R-SK1");
    }
};

// One operation's analysis before and after.
struct op_state {
    std::vector<std::string> slots;      // five
    std::vector<std::string> resources;  // machine or work centre, set-up, run
};

// One call of ws_op_project_codes. The three breakdown texts and the analysis text go into system
// keys, and each group of four is passed on in the order old type, old code, new type, new code.
struct op_case {
    const char* what;
    bool resource_postings;
    const char* analysis;
    const char* overhead;  // WSPROVRBRK
    const char* labour;    // WSPRLABBRK
    const char* operation; // WSPROPBRK
    // old and new type and code of machine-or-work-centre, set-up and run labour
    const char* mw[4];
    const char* setup[4];
    const char* run[4];
    op_state before;
    op_state after;
};

const std::vector<std::string> none5 = {"", "", "", "", ""};
const std::vector<std::string> none3 = {"", "", ""};
// No resource row or default key yields these texts, so one that survives proves that the field
// was left alone.
const op_state old_state = {{"OLD0", "OLD1", "OLD2", "OLD3", "OLD4"}, {"OLDMC", "OLDSU", "OLDRN"}};

// "m", "mc1" against "M", "MC1" must count as no change: "OLD0" stays and only the blank run slot
// takes "M1-RUN". Type "X" with a code loses the old slots but still gets the machine defaults,
// while set-up labour emptied of its code stays blank. "NOSUCH" cannot be read, so its slot falls
// back to "D-OSRUN".
TEST_F(OperationProjects, TheSlotsComeFromTheResourcesAndThenFromTheDefaults) {
    // With both breakdowns "TOTAL" the run labour slot expects "S1-SET", the first code of SK1,
    // and not "S1-RUN". By operation with resource postings, "OLD0" to "OLD2" stay because
    // defaults fill only blanks, the labour slots are cleared, and "OLDRN" stays because SK1 did
    // not change. "KEEP" shows that resource codes are untouched without resource postings.
    const op_case cases[] = {
        // The machine changed: its slots are blanked, taken from the new
        // machine, and what it leaves blank from the defaults.
        {"by resource, machine changed", false, "RESOURCE", "", "", "",
         {"M", "MC1", "M", "MC2"}, {"O", "OP1", "O", "OP1"}, {"S", "SK1", "S", "SK1"}, old_state,
         {{"M2-SET", "D-MWRUN", "M2-DEL", "OLD3", "OLD4"}, {"OLDMC", "OLDSU", "OLDRN"}}},
        {"by resource, nothing changed: only blanks filled", false, "RESOURCE", "", "", "",
         {"m", "mc1", "M", "MC1"}, {"o", "OP1", "O", "OP1"}, {"S", "SK1", "S", "SK1"},
         {{"OLD0", "", "OLD2", "", ""}, none3},
         {{"OLD0", "M1-RUN", "OLD2", "O1-SET", "S1-RUN"}, none3}},
        {"by resource, every resource new", false, "RESOURCE", "", "", "",
         {"", "", "W", "WC1"}, {"", "", "S", "SK1"}, {"", "", "O", "OP1"}, old_state,
         {{"W1-SET", "W1-RUN", "D-MWDEL", "S1-SET", "O1-RUN"}, {"OLDMC", "OLDSU", "OLDRN"}}},
        {"by resource, overhead and labour TOTAL", false, "RESOURCE", "TOTAL", "TOTAL", "",
         {"", "", "M", "MC1"}, {"", "", "O", "OP1"}, {"", "", "S", "SK1"}, old_state,
         {{"M1-SET", "", "", "O1-SET", "S1-SET"}, {"OLDMC", "OLDSU", "OLDRN"}}},
        {"by resource, a type of no resource", false, "RESOURCE", "", "", "",
         {"M", "MC1", "X", "MC1"}, {"O", "OP1", "", ""}, {"S", "SK1", "S", "NOSUCH"}, old_state,
         {{"D-MWSET", "D-MWRUN", "D-MWDEL", "", "D-OSRUN"}, {"OLDMC", "OLDSU", "OLDRN"}}},
        // By operation, resource postings on: the resources still come
        // from the resources, the slots from the operation defaults.
        {"by operation with resource postings", true, "OPERATION", "", "", "",
         {"M", "MC1", "M", "MC2"}, {"", "", "O", "OP1"}, {"S", "SK1", "S", "SK1"}, old_state,
         {{"OLD0", "OLD1", "OLD2", "", ""}, {"D-MWRES", "R-OP1", "OLDRN"}}},
        {"by operation, blank slots, overhead and labour", true, "OPERATION", "", "", "OVERHEAD/LABOUR",
         {"", "", "W", "WC1"}, {"", "", "S", "SK1"}, {"", "", "", ""}, {none5, none3},
         {{"D-OPOVR", "D-OPLAB", "", "", ""}, {"R-WC1", "R-SK1", ""}}},
        {"by operation, no resource postings: nothing from the resources", false, "OPERATION", "", "", "",
         {"", "", "M", "MC1"}, {"", "", "O", "OP1"}, {"", "", "S", "SK1"}, {none5, {"KEEP", "", ""}},
         {{"D-OPSET", "D-OPRUN", "D-OPDEL", "", ""}, {"KEEP", "", ""}}},
        {"by resource with resource postings", true, "RESOURCE", "", "", "",
         {"M", "MC1", "M", "MC2"}, {"O", "OP1", "O", "OP1"}, {"", "", "X", "SK1"}, old_state,
         {{"M2-SET", "D-MWRUN", "M2-DEL", "OLD3", "D-OSRUN"}, {"D-MWRES", "OLDSU", "D-OSRES"}}},
    };
    for (const op_case& c : cases) {
        const child_result r = in_process([&] {
            // The keys must be set before the call, since the routine reads its switches while it
            // runs.
            switches_on(c.resource_postings);
            defaults(c.analysis, c.overhead, c.labour, c.operation);
            char slots[WS_OP_SLOTS][WS_CODE_SIZE] = {};
            char resources[3][WS_RESOURCE_SIZE] = {};
            // The state before must hold five slots and three resources, because the loops index
            // the lists unchecked.
            for (int i = 0; i < WS_OP_SLOTS; ++i) field_set(slots[i], WS_CODE_SIZE, c.before.slots[static_cast<size_t>(i)]);
            for (int i = 0; i < 3; ++i)
                field_set(resources[i], WS_RESOURCE_SIZE, c.before.resources[static_cast<size_t>(i)]);
            ws_op_project_codes(c.mw[0], c.mw[1], c.mw[2], c.mw[3], c.setup[0], c.setup[1], c.setup[2], c.setup[3],
                                c.run[0], c.run[1], c.run[2], c.run[3], slots, resources[0], resources[1],
                                resources[2]);
            op_state got;
            // Both lists are rebuilt in the order of op_state, so one comparison covers all slots
            // and a failure prints them together.
            for (int i = 0; i < WS_OP_SLOTS; ++i) got.slots.push_back(text(slots[i], WS_CODE_SIZE));
            for (int i = 0; i < 3; ++i) got.resources.push_back(text(resources[i], WS_RESOURCE_SIZE));
            EXPECT_EQ(got.slots, c.after.slots) << c.what;
            EXPECT_EQ(got.resources, c.after.resources) << c.what;
        });
        EXPECT_EQ(r.status, 0) << c.what;
    }
}

// Calls the default routines directly on a mix of blank and filled fields. "SET" must survive as
// it is already there, while "RUN" and "DEL" must go under "TOTAL", where the routine clears run
// and delay by rule.
TEST_F(OperationProjects, TheDefaultsFillOnlyBlankFields) {
    // All routines are run through one shape, three codes and a resource. Those that use fewer
    // fields must leave the others as they were, such as the "X" in the third code of the labour
    // case.
    struct default_case {
        const char* what;
        const char* analysis;
        const char* breakdown;  // the key the routine reads
        bool resource_postings;
        // A plain function pointer, so the lambdas given here cannot capture anything.
        void (*run)(char codes[3][WS_CODE_SIZE], char* resource);
        // Four entries, the three codes and then the resource, read by fixed index below.
        std::vector<const char*> in;
        std::vector<std::string> out;  // three codes and the resource
    } cases[] = {
        {"machine", "", "", false, [](char c[3][WS_CODE_SIZE], char*) { ws_mw_expense_codes(c[0], c[1], c[2]); },
         {"", "SET", "", ""}, {"D-MWSET", "SET", "D-MWDEL", ""}},
        {"machine TOTAL", "", "TOTAL", false, [](char c[3][WS_CODE_SIZE], char*) { ws_mw_expense_codes(c[0], c[1], c[2]); },
         {"", "RUN", "DEL", ""}, {"D-MWOVR", "", "", ""}},
        {"labour", "", "", false, [](char c[3][WS_CODE_SIZE], char*) { ws_os_expense_codes(c[0], c[1]); },
         {"", "", "X", ""}, {"D-OSSET", "D-OSRUN", "X", ""}},
        {"labour TOTAL", "", "TOTAL", false, [](char c[3][WS_CODE_SIZE], char*) { ws_os_expense_codes(c[0], c[1]); },
         {"", "RUN", "", ""}, {"D-OSLAB", "", "", ""}},
        {"set-up and run labour", "", "", false,
         [](char c[3][WS_CODE_SIZE], char*) {
             ws_os_setup_expense(c[0]);
             ws_os_run_expense(c[1]);
         },
         {"", "", "", ""}, {"D-OSSET", "D-OSRUN", "", ""}},
        {"set-up and run labour TOTAL", "", "TOTAL", false,
         [](char c[3][WS_CODE_SIZE], char*) {
             // Under "TOTAL" the blank set-up code becomes "D-OSLAB", but "KEEP" stays in the run
             // code: ws_os_run_expense fills and does not clear, unlike ws_os_expense_codes in the
             // case before.
             ws_os_setup_expense(c[0]);
             ws_os_run_expense(c[1]);
         },
         {"", "KEEP", "", ""}, {"D-OSLAB", "KEEP", "", ""}},
        {"operation", "", "", false, [](char c[3][WS_CODE_SIZE], char*) { ws_op_expense_codes(c[0], c[1], c[2]); },
         {"", "", "", ""}, {"D-OPSET", "D-OPRUN", "D-OPDEL", ""}},
        {"operation OVERHEAD/LABOUR", "", "OVERHEAD/LABOUR", false,
         [](char c[3][WS_CODE_SIZE], char*) { ws_op_expense_codes(c[0], c[1], c[2]); },
         {"", "", "DEL", ""}, {"D-OPOVR", "D-OPLAB", "", ""}},
        {"resources", "", "", false,
         [](char c[3][WS_CODE_SIZE], char* r) {
             // The labour resource goes into the first code buffer, which is wider than a resource
             // code (22 bytes against 12), so that one case can check both resource defaults.
             ws_mw_resource(r);
             ws_os_resource(c[0]);
         },
         {"", "", "", ""}, {"D-OSRES", "", "", "D-MWRES"}},
        {"machine record by resource, resource postings", "RESOURCE", "", true, ws_mw_project_defaults,
         {"", "", "", ""}, {"D-MWSET", "D-MWRUN", "D-MWDEL", "D-MWRES"}},
        {"machine record by operation, no resource postings", "", "", false, ws_mw_project_defaults,
         {"A", "B", "C", "R"}, {"", "", "", ""}},
        {"operator record by resource", "RESOURCE", "", false,
         [](char c[3][WS_CODE_SIZE], char* r) { ws_os_project_defaults(c, r); }, {"", "", "Z", "R"},
         {"D-OSSET", "D-OSRUN", "Z", ""}},
        {"operator record by operation, resource postings", "", "", true,
         [](char c[3][WS_CODE_SIZE], char* r) { ws_os_project_defaults(c, r); }, {"A", "B", "Z", ""},
         {"", "", "Z", "D-OSRES"}},
    };
    for (const default_case& c : cases) {
        const child_result r = in_process([&] {
            switches_on(c.resource_postings);
            // The one breakdown text goes to all three breakdown keys. Each routine run here reads
            // at most one of them, so the text reaches the right key without the case naming it.
            defaults(c.analysis, c.breakdown, c.breakdown, c.breakdown);
            char codes[3][WS_CODE_SIZE] = {};
            char resource[WS_RESOURCE_SIZE] = {};
            for (int i = 0; i < 3; ++i) field_set(codes[i], WS_CODE_SIZE, c.in[static_cast<size_t>(i)]);
            field_set(resource, WS_RESOURCE_SIZE, c.in[3]);
            c.run(codes, resource);
            // The order matches out: the three codes, then the resource.
            const std::vector<std::string> got = {text(codes[0], WS_CODE_SIZE), text(codes[1], WS_CODE_SIZE),
                                                  text(codes[2], WS_CODE_SIZE), text(resource, WS_RESOURCE_SIZE)};
            EXPECT_EQ(got, c.out) << c.what;
        });
        EXPECT_EQ(r.status, 0) << c.what;
    }
}

TEST(OperationProjectCopies, TheAnalysisIsCopiedAndBlankedWhole) {
    // The literals are shorter than the fields, so the rest of each field is zero and EXPECT_STREQ
    // below finds an end in the source.
    char from[WS_OP_SLOTS][WS_CODE_SIZE] = {"E0", "E1", "E2", "E3", "E4"};
    char mc[WS_RESOURCE_SIZE] = "MC", setup[WS_RESOURCE_SIZE] = "SU", run[WS_RESOURCE_SIZE] = "RN";
    char to[WS_OP_SLOTS][WS_CODE_SIZE];
    char to_mc[WS_RESOURCE_SIZE], to_setup[WS_RESOURCE_SIZE], to_run[WS_RESOURCE_SIZE];
    // With every byte set to 'x' the slots hold no terminator, so the string comparisons pass only
    // if the copy ends each slot itself.
    std::memset(to, 'x', sizeof to);
    ws_op_project_copy(from, mc, setup, run, to, to_mc, to_setup, to_run);
    for (int i = 0; i < WS_OP_SLOTS; ++i) EXPECT_STREQ(to[i], from[i]);
    EXPECT_STREQ(to_mc, "MC");
    EXPECT_STREQ(to_setup, "SU");
    EXPECT_STREQ(to_run, "RN");
    ws_op_project_blank(to, to_mc, to_setup, to_run);
    // Compares all 5 x 22 = 110 bytes and not the text: a slot cleared only in its first byte
    // would read as empty and still fail here.
    EXPECT_EQ(std::string(&to[0][0], sizeof to), std::string(sizeof to, '\0'));
    // The same whole-field check for the resource codes, 12 bytes each.
    for (const char* r : {to_mc, to_setup, to_run}) EXPECT_EQ(std::string(r, WS_RESOURCE_SIZE), std::string(WS_RESOURCE_SIZE, '\0'));
}

}  // namespace
