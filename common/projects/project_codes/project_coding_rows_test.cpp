// The project coding of purchase documents read project by project on a
// temporary company: rows of one letter per project, and one row per
// purchase order over the projects.
#include "common/projects/project_codes/project_coding_rows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/catalogue/catalogue.h"
#include "tables/po_line_coding.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

std::string ext_path() { return std::string(FilePrefix(365)) + "ponlext.m"; }

void coded(char letter, const char* document, int line, int sequence, const char* project) {
    ponlext_row r{};
    std::snprintf(r.coding_key, sizeof r.coding_key, "%c%-10.10s%04d%-8s%06d", letter, document, line, "", sequence);
    field_set(r.project_code, project);
    field_set(r.exprev_code, "MAT-01");
    put_row(ext_path().c_str(), r);
}

std::string document_of(const ponlext_row& r) { return std::string(r.coding_key + 1, 14); }

class ProjectCodingRows : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        clear_table(ext_path().c_str());
        // Project P1: order ORD1 with three lines (the last coded twice),
        // order ORD2, a requisition; P2: order ORD3; P3: a requisition only.
        coded('O', "ORD1", 1, 0, "P1");
        coded('O', "ORD1", 2, 0, "P1");
        coded('O', "ORD1", 3, 0, "P1");
        coded('O', "ORD1", 3, 1, "P1");
        coded('O', "ORD2", 1, 0, "P1");
        coded('R', "REQ1", 1, 0, "P1");
        coded('O', "ORD3", 1, 0, "P2");
        coded('R', "REQ2", 1, 0, "P3");
    }
};

TEST_F(ProjectCodingRows, OneRowPerOrderAcrossProjects) {
    struct step {
        const char* project_in;  // null: the project left by the step before
        char mode;
        int status;
        const char* project_out;
        const char* document;  // order and line of the row found
    };
    const step steps[] = {
        {"P1", 'F', 0, "P1", "ORD1      0001"},  // three lines of ORD1: one entry
        {nullptr, 'N', 0, "P1", "ORD2      0001"},
        {nullptr, 'N', 0, "P2", "ORD3      0001"},  // on to the next project
        {nullptr, 'N', ENDFILE, "P2", nullptr},
        {"", 'F', 0, "P1", "ORD1      0001"},  // blank: the first project found
        {"P0", 'F', MISSING, "P1", nullptr},   // none for P0: the project found instead
        {"P2", 'F', 0, "P2", "ORD3      0001"},
        {"P4", 'F', ENDFILE, "P4", nullptr},
    };
    char project[21] = "";
    for (const step& s : steps) {
        SCOPED_TRACE(testing::Message() << (s.project_in ? s.project_in : "(kept)") << " " << s.mode);
        if (s.project_in) std::snprintf(project, sizeof project, "%s", s.project_in);
        ponlext_row row{};
        EXPECT_EQ(ponl_project_rows_read(project, 'O', s.mode, &row), s.status);
        EXPECT_EQ(errcode, s.status);
        EXPECT_STREQ(project, s.project_out);
        if (s.document) { EXPECT_EQ(document_of(row), s.document); }
    }
}

TEST_F(ProjectCodingRows, RowsOfOneLetterWithinTheProject) {
    struct step {
        const char* project;
        char letter;
        char mode;
        int status;
        const char* document;
    };
    const step steps[] = {
        {"P1", 'R', 'F', 0, "REQ1      0001"}, {"P1", 'R', 'N', MISSING, nullptr},
        {"P3", 'R', 'F', 0, "REQ2      0001"}, {"P3", 'R', 'N', ENDFILE, nullptr},
        {"P2", 'R', 'F', MISSING, nullptr},
    };
    for (const step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.project << " " << s.letter << " " << s.mode);
        char project[21];
        std::snprintf(project, sizeof project, "%s", s.project);
        ponlext_row row{};
        EXPECT_EQ(ponl_project_rows_read(project, s.letter, s.mode, &row), s.status);
        if (s.document) { EXPECT_EQ(document_of(row), s.document); }
    }
}

}  // namespace
