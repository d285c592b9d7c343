// Test support of the audit tests: a temporary company with the audit
// switched on, tables of the tests' own layout on catalogue file numbers,
// control rows, and the audit rows read back as stored.
#pragma once
#include <string>
#include <vector>

#include "records/audit/audit_tables.h"
#include "records/catalogue/catalogue_test_support.h"
#include "records/testing/temp_company.h"

// The company of the audit tests: AU_ON is YES before any code asks.
TempCompanyEnvironment* audit_company();

// Adds a narrative type that is validated, with one code (once a process).
void put_narrative_code(const char* type, const char* code, const char* description);

struct test_column {
    std::string name;
    int type;
    int position;
    int width;
    bool terminated = true;
};

// Defines a table of this layout for the catalogue's file number (under
// the dictionary name given, in the catalogue's directory) and creates it
// empty; key 1 is unique over the key columns, which lie side by side.
void define_test_table(int file, const std::string& name, int reclen, const std::vector<test_column>& columns,
                       const std::vector<std::string>& key, const std::vector<std::string>& second_key = {});

// Writes a ceauctl.m row: letters for add, change, delete and clear, and
// the notes types for those actions ("" for none).
void put_control(const std::string& table, const std::string& column, const char letters[5],
                 const std::vector<std::string>& notes = {});

// Every event row, in the order of their references.
std::vector<audit_event_row> audit_events();
// The events whose references come after the given one.
std::vector<audit_event_row> audit_events_after(const std::string& reference);
// The last reference handed out so far ("" when none).
std::string last_reference();

// The stored rows of the table whose text starts with prefix.
std::vector<std::string> stored_rows_from(const char* path, int reclen, const std::string& prefix);
