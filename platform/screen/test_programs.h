// Test support: running a program of the build as a clerk's terminal would,
// and reading what it left behind.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

// Runs args[0] with args and exactly the environment env ("NAME=value"),
// input from /dev/null and its error output into err. Its exit status; -1
// when it did not start or did not exit normally.
int run_program(std::vector<std::string> args, std::vector<std::string> env, const std::filesystem::path& err);

// Reads a whole file ("" when it cannot).
std::string read_file(const std::filesystem::path& p);
