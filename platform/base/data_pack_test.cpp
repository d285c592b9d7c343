/*
 * Checks that a pack file can be read back only while it agrees with the folder it was made from.
 * The fixture gives each of its tests a new temporary folder with known files; a test writes the
 * pack with data_pack_write, alters the folder or the pack, and looks at what data_pack_read then
 * returns. The last test has no fixture and compares the build's own packs with the data folders
 * found through data_path.
 */
#include "platform/base/data_pack.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/base/env.h"
#include "platform/base/process.h"

namespace {

namespace fs = std::filesystem;

// The members are public because the change functions of the cases reach them through a DataPack&,
// which protected access would refuse from a derived test class.
class DataPack : public ::testing::Test {
public:
    void SetUp() override {
        root_ = temp_folder_make("vestra-pack");
        dir_ = root_ + "/msgs";
        // The pack lies beside the folder and not in it, so fill() can wipe the folder without
        // touching the pack.
        pack_ = root_ + "/msgs.pack";
        fill();
    }
    void TearDown() override { temp_folder_remove(root_); }

    // The folder afresh: two catalogue files and two entries not packed.
    void fill() {
        // remove_all accepts a folder that is not there, so this serves SetUp as well as the later
        // refills.
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        // b.msg is created before a.msg so that the expected name order differs from the order of
        // creation.
        put("b.msg", "b_key Second file\n");
        put("a.msg", "a_key First file\n[op/entry]\na_key Its own\n");
        put("notes.txt", "not packed\n");
        fs::create_directory(dir_ + "/de");  // a language's folder is not a file of the pack
    }

    // The temporary stream is destroyed at the end of the statement, so the text is flushed and
    // the file closed before the caller goes on.
    void put(const std::string& name, const std::string& text) { std::ofstream(dir_ + "/" + name, std::ios::binary) << text; }
    // Moves the file's time of change by a second, keeping its size.
    void touch_later(const std::string& name) {
        const std::string path = dir_ + "/" + name;
        fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(1));
    }

    std::string root_, dir_, pack_;
};

TEST_F(DataPack, HoldsTheFolderFilesOfItsSuffixInNameOrder) {
    ASSERT_EQ(data_pack_write(pack_, dir_, ".msg"), "");
    data_pack p;
    ASSERT_TRUE(data_pack_read(pack_, dir_, ".msg", p));
    ASSERT_EQ(p.files.size(), 2u);
    EXPECT_EQ(p.files[0].name, "a.msg");
    EXPECT_EQ(p.files[0].text, "a_key First file\n[op/entry]\na_key Its own\n");
    EXPECT_EQ(p.files[1].name, "b.msg");
    EXPECT_EQ(p.files[1].text, "b_key Second file\n");
    // A move keeps the texts where they are.
    const data_pack moved = std::move(p);
    EXPECT_EQ(moved.files[1].text, "b_key Second file\n");
}

TEST_F(DataPack, IsNotUsedOnceTheFolderDiffersFromIt) {
    const struct {
        const char* what;
        std::function<void(DataPack&)> change;
    } cases[] = {
        {"a file edited to another size", [](DataPack& t) { t.put("a.msg", "a_key Changed\n"); }},
        {"a file edited to the same size", [](DataPack& t) { t.touch_later("b.msg"); }},
        {"a file added", [](DataPack& t) { t.put("c.msg", "c_key Third\n"); }},
        {"a file removed", [](DataPack& t) { fs::remove(t.dir_ + "/b.msg"); }},
        {"a file renamed", [](DataPack& t) { fs::rename(t.dir_ + "/b.msg", t.dir_ + "/bb.msg"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Undoes the change of the case before, such as the rename to bb.msg, so that each case
        // starts from a matching folder.
        fill();
        ASSERT_EQ(data_pack_write(pack_, dir_, ".msg"), "");
        data_pack p;
        ASSERT_TRUE(data_pack_read(pack_, dir_, ".msg", p));
        c.change(*this);
        // p still holds the two files of the good read here, so the check below also shows that a
        // failed read empties it.
        EXPECT_FALSE(data_pack_read(pack_, dir_, ".msg", p));
        EXPECT_TRUE(p.files.empty());
    }
}

TEST_F(DataPack, ABrokenOrMissingPackIsNotUsed) {
    data_pack p;
    EXPECT_FALSE(data_pack_read(pack_, dir_, ".msg", p));  // none made
    ASSERT_EQ(data_pack_write(pack_, dir_, ".msg"), "");
    const auto whole = fs::file_size(pack_);
    fs::resize_file(pack_, whole - 1);
    EXPECT_FALSE(data_pack_read(pack_, dir_, ".msg", p));
    // Two bytes are added to a pack already cut by one, so it is now one byte longer than the
    // whole pack.
    std::ofstream(pack_, std::ios::app) << "xx";
    EXPECT_FALSE(data_pack_read(pack_, dir_, ".msg", p));
    // Opened without app, the stream truncates the pack first, so nothing of the old content is
    // left.
    std::ofstream(pack_) << "something else\n";
    EXPECT_FALSE(data_pack_read(pack_, dir_, ".msg", p));
    EXPECT_FALSE(data_pack_read(pack_, dir_ + "/missing", ".msg", p));
    EXPECT_NE(data_pack_write(pack_, dir_ + "/missing", ".msg"), "");
}

// The build packs the folders a program reads at its start; the tests run
// on the data of the source tree, so those packs must match it.
TEST(DataPackOfTheBuild, MatchesTheDataFolders) {
    const struct {
        const char* kind;
        const char* suffix;
    } packs[] = {{"messages", ".msg"}, {"tables", ".tbl"}};
    for (const auto& k : packs) {
        SCOPED_TRACE(k.kind);
        data_pack p;
        ASSERT_TRUE(data_pack_load(k.kind, data_path(k.kind), k.suffix, p))
            << data_pack_path(k.kind) << " is missing or older than data/" << k.kind;
        std::vector<std::string> names;
        ASSERT_TRUE(data_folder_files(data_path(k.kind), k.suffix, names));
        ASSERT_EQ(p.files.size(), names.size());
        std::ifstream first(data_path(k.kind) + "/" + names[0], std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(first)), std::istreambuf_iterator<char>());
        EXPECT_EQ(p.files[0].text, text);
    }
}

}  // namespace
