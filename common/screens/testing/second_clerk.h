// A second clerk beside a first one whose body runs in the test's process
// under the script driver (in_process): a child process that waits until
// the first clerk stands at the script's "WAIT go", stores something in
// the company, and then lets him go on by making the file go. A first
// clerk whose program holds the company's writes while he stands there
// keeps the second clerk's store waiting.
#pragma once
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "common/screens/testing/common_test_support.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"

namespace common_test {

class second_clerk {
public:
    // Starts the second clerk on company; store answers whether it stored
    // what it was to store. The company is open again here afterwards.
    second_clerk(const char* company, const std::function<bool()>& store) : dir_(temp_company()->root()) {
        std::filesystem::remove(dir_ / "go");
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) earlier_.insert(entry.path());
        dbi_shutdown();
        std::fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0) _exit(run(company, store));
        db_company_open(company);
    }
    ~second_clerk() { status(); }
    second_clerk(const second_clerk&) = delete;
    second_clerk& operator=(const second_clerk&) = delete;

    // Waits for the second clerk: 0 when he stored within a few seconds of
    // the first clerk's wait; 1 when his store failed or took longer; 2
    // when the first clerk never stood at the wait.
    int status() {
        if (pid_ > 0) {
            int raw = 0;
            waitpid(pid_, &raw, 0);
            status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 3;
            pid_ = -1;
            std::filesystem::remove(dir_ / "go");
        }
        return status_;
    }

private:
    // True once a transcript of the first clerk (one made since the second
    // clerk started) shows him waiting.
    bool first_waits() const {
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
            if (earlier_.count(entry.path()) || entry.path().filename().string().rfind("transcript-", 0) != 0) continue;
            if (slurp(entry.path().string()).find("WAIT \"go\"") != std::string::npos) return true;
        }
        return false;
    }

    int run(const char* company, const std::function<bool()>& store) const {
        using clock = std::chrono::steady_clock;
        const auto give_up = clock::now() + std::chrono::seconds(30);
        while (!first_waits() && clock::now() < give_up) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        int result = 2;
        if (first_waits()) {
            db_company_open(company);
            const auto started = clock::now();
            const bool stored = store();
            result = stored && clock::now() - started < std::chrono::seconds(10) ? 0 : 1;
            dbi_shutdown();
        }
        std::ofstream(dir_ / "go") << "go\n";
        return result;
    }

    std::filesystem::path dir_;
    std::set<std::filesystem::path> earlier_;  // the files of the company's folder before
    pid_t pid_ = -1;
    int status_ = -1;
};

}  // namespace common_test
