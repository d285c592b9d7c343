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
// Starts args[0] as run_program does and returns at once: its process id,
// -1 when it did not start. The caller waits for it (or kills it, as a
// power cut would).
int start_program(std::vector<std::string> args, std::vector<std::string> env, const std::filesystem::path& err);
// Runs args[0] as run_program does, for at most seconds: its exit status;
// -1 when it did not start, did not exit normally, or had not ended by
// then (it is then killed). For a second clerk that must not be kept
// waiting by the first.
int run_program_within(std::vector<std::string> args, std::vector<std::string> env, const std::filesystem::path& err,
                       int seconds);
// run_program_within for a second clerk beside a first one: args[0] runs
// under script, its script, transcript and errors kept in dir as
// second_script.txt, second_transcript.txt and second_stderr.txt.
int run_second_clerk(std::vector<std::string> args, std::vector<std::string> env, const std::filesystem::path& dir,
                     const std::string& script, int seconds);

// The environment of a program run by a test on company of root, as a
// clerk on the test clock (15/01/2024 10:00:00): the outside settings
// except this system's own (the back-end choice stays), the data of this
// source tree unless VESTRA_HOME names other data.
std::vector<std::string> program_environment(const std::filesystem::path& root, const std::string& company);

// Reads a whole file ("" when it cannot).
std::string read_file(const std::filesystem::path& p);

// A tmux server of the test's own with one pane "t" of 80 by 24 columns, in
// which a program runs as at a clerk's terminal and gets the keys a clerk
// would press.
class terminal_pane {
public:
    // tmux: the tmux program; dir: a folder for its socket, captures and
    // the program's exit status.
    terminal_pane(std::string tmux, std::filesystem::path dir);
    ~terminal_pane();
    terminal_pane(const terminal_pane&) = delete;
    terminal_pane& operator=(const terminal_pane&) = delete;

    // The tmux program found on PATH, "" when it is not installed.
    static std::string find_tmux();

    // Starts args with the VESTRA_* and PATH settings of env and
    // TERM=screen; its exit status goes to the file "status" of the folder
    // when it ends. False when the pane could not be made.
    bool start(const std::vector<std::string>& env, const std::vector<std::string>& args) const;
    // What the pane shows now.
    std::string screen() const;
    // The same with the terminal's escape sequences of colour and
    // attribute, for a test of how a text is marked (reverse, bold).
    std::string screen_with_attributes() const;
    // Waits until the pane shows text; false after about 10 seconds (the
    // sanitizer builds under a parallel test run are slow).
    bool wait_for(const std::string& text) const;
    // Sends keys by tmux's names ("F9", "Enter", "Tab"), or text as typed.
    void keys(const std::vector<std::string>& names) const;
    void type(const std::string& text) const;
    // Makes the pane cols by lines, as a clerk resizing his terminal.
    void resize(int cols, int lines) const;
    // The program's exit line ("exit=0\n"), "" when it has not ended within
    // about 10 seconds.
    std::string status() const;
    // The process id of the program started in the pane while it runs,
    // -1 when there is none (a test may end it as a power cut would).
    int program_pid() const;

private:
    int tmux(const std::vector<std::string>& args, std::string* out = nullptr) const;
    std::string tmux_;
    std::filesystem::path dir_;
};
