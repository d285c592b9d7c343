// Test fixture of the print runtime: a company "acme" under a temporary
// root, a temporary data home whose print catalogue the test writes (the
// real message catalogue beside it), a fixed clock and user.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/print/print.h"
#include "platform/print/print_forms.h"

class PrintFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        real_home_ = vestra_home();
        std::string tmpl = (fs::temp_directory_path() / "vestra-print-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
        home_ = root_ + "/home";
        fs::create_directories(home_ + "/data/print");
        fs::create_symlink(real_home_ + "/data/messages", home_ + "/data/messages");
        setenv("VESTRA_HOME", home_.c_str(), 1);
        setenv("VESTRA_ROOT", (root_ + "/companies").c_str(), 1);
        setenv("VESTRA_COMPANY", "acme", 1);
        setenv("VESTRA_TODAY", "20260105", 1);
        setenv("VESTRA_TIME", "10:30:00", 1);
        setenv("VESTRA_USER", "tester", 1);
        _wdname[0] = '\0';
        setprog("vstr_test");
        print_close_all();
        msg_reload();
        print_forms_reload();
        printerr = 0;
    }

    void TearDown() override {
        print_close_all();
        setenv("VESTRA_HOME", real_home_.c_str(), 1);
        msg_reload();
        print_forms_reload();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    // Replaces the print catalogue with one file holding text.
    void forms(const std::string& text, const std::string& file = "test.prt") {
        std::ofstream(home_ + "/data/print/" + file) << text;
        print_forms_reload();
        ASSERT_TRUE(print_forms_errors().empty()) << print_forms_errors().front();
    }

    std::string spool_dir() const { return root_ + "/companies/acme/spool"; }
    std::string log_file() const { return root_ + "/companies/acme/log/system.log"; }

    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The text of the job file of a spool handle.
    std::string job_text(int handle) const {
        for (const auto& e : std::filesystem::directory_iterator(spool_dir())) {
            const std::string n = e.path().filename().string();
            char prefix[16];
            std::snprintf(prefix, sizeof prefix, "%06d-", handle);
            if (n.rfind(prefix, 0) == 0 && n.size() > 4 && n.compare(n.size() - 4, 4, ".txt") == 0)
                return read(e.path().string());
        }
        return "<no job file>";
    }

    std::string root_, home_, real_home_;
};
