// Test support of the works units (lines, patterns, the table set,
// description pages): the storage of the works tables chosen through the
// installed projects, and the tables of the set that the works orders lay
// out, made in the temporary company.
#pragma once
#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include <ctime>
#include <initializer_list>
#include <string>

#include "common/screens/testing/common_test_support.h"

namespace works_test {

// Installs the projects (DA0459: one table per kind of works lines and
// patterns; none: the combined tables) so that a child process started
// afterwards sees them (after see_projects).
inline void use_projects(std::initializer_list<const char*> codes) { common_test::set_projects(codes); }
using common_test::see_projects;

// Makes an empty table at path with rows of length bytes and one unique
// key of key_length bytes at the row's start, unless it exists.
inline void make_table(const char* path, int length, int key_length) {
    const int st = dbi_create(path, 0, length, 0, 1, {{0, key_length}});
    ASSERT_TRUE(st == 0 || st == DUPLICATE) << path << ": " << dbi_errmsg();
}

}  // namespace works_test
