/*
 * Checks findfiles on one temporary folder whose entries each test a rule of matching or of file
 * type.
 */
#include "platform/base/find_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

TEST(FindFiles, PlainFilesMatchingThePatternInNameOrder) {
    const char* base = getenv("TMPDIR");
    std::string where = std::string(base ? base : "/tmp") + "/findfiles-XXXXXX";
    std::vector<char> buf(where.begin(), where.end());
    buf.push_back('\0');
    ASSERT_NE(mkdtemp(buf.data()), nullptr);
    const std::filesystem::path dir(buf.data());
    for (const char* name : {"B.IUF", "A.IUF", "c.iuf", ".hidden.IUF", "NOTE.TXT"}) std::ofstream(dir / name) << "x";
    // The folder's name matches the pattern, so its kind alone keeps it out.
    std::filesystem::create_directory(dir / "SUB.IUF");
    std::vector<std::string> names;
    ASSERT_TRUE(findfiles(dir.string(), "*.IUF", names));
    EXPECT_EQ(names, (std::vector<std::string>{"A.IUF", "B.IUF"}));
    // The trailing slash must make no difference. "?.*" wants exactly one character before the
    // dot, which leaves out NOTE.TXT and lets c.iuf in.
    ASSERT_TRUE(findfiles(dir.string() + "/", "?.*", names));
    EXPECT_EQ(names, (std::vector<std::string>{"A.IUF", "B.IUF", "c.iuf"}));
    EXPECT_FALSE(findfiles((dir / "missing").string(), "*", names));
    EXPECT_TRUE(names.empty());
    std::filesystem::remove_all(dir);
}

}  // namespace
