// The pages of the manual that are made from the tree (system keys,
// project switches, rooms): each function gives a page's whole text.
#pragma once
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

std::string reference_system_keys(const std::filesystem::path& source);
std::string reference_project_switches(const std::filesystem::path& source);
std::string reference_messages(const std::filesystem::path& source);
std::string reference_rooms(const std::filesystem::path& source);
// Every generated page: its path below the source and its text.
std::vector<std::pair<std::string, std::string>> reference_pages(const std::filesystem::path& source);
