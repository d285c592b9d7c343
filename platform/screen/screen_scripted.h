// Running a piece of screen work in this process under a script of keys.
#pragma once
#include <functional>
#include <string>

// Answers what work asks of the screen from keys (the script driver's
// script text) and returns the transcript of what was shown. Each call
// has a private folder of its own for the script and the transcript, so
// that processes running side by side never read each other's keys.
// Afterwards the environment chooses the driver again, as before the call.
std::string screen_scripted(const std::string& keys, const std::function<void()>& work);
