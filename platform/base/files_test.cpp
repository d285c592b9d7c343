/*
 * Runs the file functions against real files in temporary folders, first along the path that
 * succeeds and then for failures. Each test that needs a folder makes its own with scratch_dir and
 * removes it at the end. The name check works on text alone and touches no file.
 */
#include "platform/base/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Makes a new folder below TMPDIR, or /tmp when that is unset. An empty path means failure, which
// the callers test before they use it.
std::filesystem::path scratch_dir() {
    const char* base = getenv("TMPDIR");
    std::string where = std::string(base ? base : "/tmp") + "/files-XXXXXX";
    // mkdtemp writes the final name over the X characters, so it needs a writable buffer that ends
    // in a NUL.
    std::vector<char> buf(where.begin(), where.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) return {};
    return buf.data();
}

TEST(Files, WrittenReadRenamedAndRemoved) {
    const std::filesystem::path dir = scratch_dir();
    ASSERT_FALSE(dir.empty());
    const std::string deep = (dir / "a" / "b").string();
    ASSERT_EQ(file_make_dirs(deep), 0);
    EXPECT_EQ(file_make_dirs(deep), 0) << "a folder that is there already is there";
    const std::string path = deep + "/work.t";
    std::FILE* f = file_open(path, "w");
    ASSERT_NE(f, nullptr);
    std::fputs("one\ntwo\n", f);
    EXPECT_EQ(file_close(f), 0);
    EXPECT_TRUE(file_exists(path));
    EXPECT_TRUE(file_exists(deep));
    std::string text;
    ASSERT_TRUE(file_read(path, text));
    EXPECT_EQ(text, "one\ntwo\n");

    const std::string moved = (dir / "moved.t").string();
    ASSERT_EQ(file_rename(path, moved), 0);
    EXPECT_FALSE(std::filesystem::exists(path));
    // The file was moved away just above, so the same call now has no source.
    EXPECT_EQ(file_rename(path, moved), -1) << "a file that is not there cannot be renamed";
    ASSERT_TRUE(file_read(moved, text));
    EXPECT_EQ(text, "one\ntwo\n");

    EXPECT_EQ(file_remove(moved), 0);
    EXPECT_FALSE(file_exists(moved));
    EXPECT_EQ(file_remove(moved), 0) << "a file that is gone is removed";
    // text still holds the two lines of the last good read, so the check that follows shows that a
    // failed read clears it.
    EXPECT_FALSE(file_read(moved, text));
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(file_open(moved, "r"), nullptr);
    std::filesystem::remove_all(dir);
}

// A file that stays, and a folder that cannot be made, are failures.
TEST(Files, WhatCannotBeDoneIsSaid) {
    const std::filesystem::path dir = scratch_dir();
    ASSERT_FALSE(dir.empty());
    // The inner folder keeps "full" from being empty, which is what makes its removal fail.
    std::filesystem::create_directories(dir / "full" / "inside");
    EXPECT_EQ(file_remove((dir / "full").string()), -1) << "a folder with files in it stays";
    std::FILE* f = file_open((dir / "plain").string(), "w");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(file_close(f), 0);
    EXPECT_EQ(file_make_dirs((dir / "plain" / "sub").string()), -1) << "a file stands where a folder would be";
    EXPECT_EQ(file_close(nullptr), -1);
    std::filesystem::remove_all(dir);
}

// A write the disc cannot take is seen at the close, where the C library
// first hands it over.
TEST(Files, AWriteThatCannotBeKeptFailsTheClose) {
    // /dev/full is a device that can be opened but refuses writes for lack of space; where the
    // platform has none, the test is skipped.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    std::FILE* f = file_open("/dev/full", "w");
    ASSERT_NE(f, nullptr);
    // So short a line stays in the stream's buffer, and the refusal comes with the flush in
    // file_close.
    std::fputs("a line the device refuses\n", f);
    EXPECT_EQ(file_close(f), -1);
}

TEST(Files, ANameFromAValueIsPlainOrRefused) {
    struct {
        const char* name;
        bool plain;
    } const cases[] = {
        {"slc12.t", true}, {"AB-1_x", true}, {"../etc", false}, {"a/b", false}, {"a.b.c", false},
        {"..", false},     {".", false},     {"", false},       {"x y", false}, {"abcdefghijklm", false},
    };
    // The limit is 12, so the last name, with 13 letters, fails on its length alone.
    for (const auto& c : cases) EXPECT_EQ(file_plain_name(c.name, 12), c.plain) << c.name;
}

}  // namespace
