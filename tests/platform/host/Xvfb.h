#pragma once
// An X server of our own for what needs a real window without a desktop (the window host's
// tests, the window figures of bench/): Xvfb on a display number it picks itself.

#include <fcntl.h>

#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace host_testing {

// An X server of our own on a display number it picks itself (-displayfd), so tests never collide
// with another server; it reports the number once it accepts connections.
class Xvfb {
public:
    static bool available()
    {
        const char* path = std::getenv("PATH");
        std::string dirs = path ? path : "/usr/bin:/bin";
        size_t start = 0;
        while (start <= dirs.size()) {
            size_t end = dirs.find(':', start);
            std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!dir.empty() && access((dir + "/Xvfb").c_str(), X_OK) == 0)
                return true;
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        return false;
    }

    // `screen` is the display's size and depth, as Xvfb takes it ("1366x768x24": a laptop's).
    bool start(std::string* error, const std::string& screen = "800x1200x24")
    {
        int fds[2];
        if (pipe(fds) != 0) {
            *error = "pipe";
            return false;
        }
        std::string fd = std::to_string(fds[1]);
        // -noreset: a test that closes its window and opens another would otherwise meet the
        // server resetting after its last client left, and be refused while it does.
        const char* argv[] = {"Xvfb",         "-displayfd", fd.c_str(), "-screen",  "0",
                              screen.c_str(), "-nolisten",  "tcp",      "-noreset", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        // The server holds none of the test's own output: a test that crashes leaves it behind
        // until it is reaped, and whoever reads that output would wait for it.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        int rc = posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (rc != 0) {
            close(fds[0]);
            m_pid = 0;
            *error = "cannot start Xvfb";
            return false;
        }
        // Blocks until the server is ready (it writes its number) or has exited (end of file).
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty()) {
            *error = "Xvfb did not start";
            return false;
        }
        m_display = ":" + number;
        return true;
    }

    const std::string& display() const { return m_display; }

    ~Xvfb()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
    }

private:
    pid_t m_pid = 0;
    std::string m_display;
};

}  // namespace host_testing
