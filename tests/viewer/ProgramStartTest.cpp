// The built program started without a display: one line that says so, and a failure status.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Result of one run; a default-constructed value (exited false, status -1) is also what a failed
// pipe or spawn returns.
struct Outcome {
    bool exited = false;  // false: killed by a signal, or still running after the time limit
    // Exit code only when exited is true, otherwise -1.
    int status = -1;
    std::string err;
};

// Runs the program with exactly this environment, standard output discarded. Ends it after 30 s.
Outcome RunProgram(const std::vector<std::string>& environment)
{
    // Close-on-exec keeps the read end out of the child; the copy made on descriptor 2 by the
    // spawn's dup2 does not inherit the flag.
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard error is captured; input and output go to /dev/null.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    std::vector<char*> envp;
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    char program[] = VIEWER_PROGRAM;
    char* argv[] = {program, nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent keeps only the read end, so reads see end of file once the child's copy closes.
    close(pipeFds[1]);
    Outcome out;
    if (spawned != 0) {
        close(pipeFds[0]);
        return out;
    }
    // Non-blocking reads end the inner loop with -1 when the pipe is empty, so waitpid can be
    // polled; draining each turn also keeps the child from stalling on a full pipe.
    fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int status = 0;
    for (;;) {
        char buffer[4096];
        ssize_t n;
        while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) out.err.append(buffer, static_cast<size_t>(n));
        if (waitpid(pid, &status, WNOHANG) == pid)
            break;
        // On timeout the child is killed and reaped, and exited stays false, so the assertion
        // prints the stderr gathered so far.
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            close(pipeFds[0]);
            return out;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Output written just before exit may still sit in the pipe.
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) out.err.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    out.exited = WIFEXITED(status);
    out.status = out.exited ? WEXITSTATUS(status) : -1;
    return out;
}

// An X display number with no server behind it.
std::string UnusedDisplay()
{
    // A local X server keeps its socket and lock file at these paths, so a number with neither is
    // taken as unused; ":399" is returned even if every number is taken.
    for (int n = 300; n < 400; ++n) {
        const std::string number = std::to_string(n);
        const bool socket = std::filesystem::exists("/tmp/.X11-unix/X" + number);
        if (!socket && !std::filesystem::exists("/tmp/.X" + number + "-lock"))
            return ":" + number;
    }
    return ":399";
}

TEST(ProgramStart, WithoutADisplayTheProgramSaysSoInOneLineAndEndsWithStatusOne)
{
    const std::string unused = UnusedDisplay();
    struct Case {
        const char* what;
        std::vector<std::string> environment;
        std::string reason;
    };
    const Case cases[] = {
        {"X11 asked for, no display named", {"QT_QPA_PLATFORM=xcb"}, "DISPLAY is not set"},
        {"nothing set: the default platform", {}, "DISPLAY is not set"},
        {"Wayland or X11, neither named", {"QT_QPA_PLATFORM=wayland;xcb"}, "DISPLAY is not set"},
        {"a display that does not answer", {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + unused}, unused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome run = RunProgram(c.environment);
        ASSERT_TRUE(run.exited) << "killed or still running; stderr: " << run.err;
        EXPECT_EQ(run.status, 1);
        // rfind from position 0 can only match at 0, so this checks the prefix.
        EXPECT_EQ(run.err.rfind("No display found: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        // Without this, an empty string makes size() - 1 wrap to npos, which equals find's "not
        // found" and would pass the next check.
        ASSERT_FALSE(run.err.empty());
        // The only newline is the last character: one line, ending in a newline.
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;  // one line
    }
}

}  // namespace
