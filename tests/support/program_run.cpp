#include "support/program_run.h"

#include <array>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tarvenix::testing {

namespace {

void drain(int outFd, int errFd, ProgramResult& result) {
    std::array<pollfd, 2> fds{pollfd{outFd, POLLIN, 0}, pollfd{errFd, POLLIN, 0}};
    std::array<std::string*, 2> sinks{&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        if (poll(fds.data(), fds.size(), -1) < 0) break;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

// Everything a child needs, made before fork: the parent has threads, and after fork only
// async-signal-safe calls are allowed.
struct ChildArguments {
    std::vector<std::string> envText;
    std::vector<char*> envp;
    std::vector<std::string> argText;
    std::vector<char*> argv;

    ChildArguments(const std::vector<std::string>& arguments,
                   const std::map<std::string, std::optional<std::string>>& environment)
        : argText(arguments) {
        std::map<std::string, std::string> variables;
        for (char** entry = environ; *entry; ++entry) {
            std::string text(*entry);
            auto equals = text.find('=');
            if (equals != std::string::npos)
                variables[text.substr(0, equals)] = text.substr(equals + 1);
        }
        for (const auto& [name, value] : environment) {
            if (value) {
                variables[name] = *value;
            } else {
                variables.erase(name);
            }
        }
        for (const auto& [name, value] : variables) envText.push_back(name + "=" + value);
        for (auto& e : envText) envp.push_back(e.data());
        envp.push_back(nullptr);
        for (auto& a : argText) argv.push_back(a.data());
        argv.push_back(nullptr);
    }
};

}  // namespace

ProgramResult runProgram(const std::vector<std::string>& arguments,
                         const std::map<std::string, std::optional<std::string>>& environment) {
    ProgramResult result;
    ChildArguments child(arguments, environment);
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return result;
    pid_t pid = fork();
    if (pid < 0) {
        for (int fd : {out[0], out[1], err[0], err[1]}) close(fd);
        return result;
    }
    if (pid == 0) {
        int devNull = open("/dev/null", O_RDONLY);
        dup2(devNull, 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        execve(child.argv[0], child.argv.data(), child.envp.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    drain(out[0], err[0], result);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

BackgroundProgram::BackgroundProgram(
    const std::vector<std::string>& arguments,
    const std::map<std::string, std::optional<std::string>>& environment) {
    ChildArguments child(arguments, environment);
    const pid_t pid = fork();
    if (pid == 0) {
        int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, 0);
        dup2(devNull, 1);
        dup2(devNull, 2);
        execve(child.argv[0], child.argv.data(), child.envp.data());
        _exit(127);
    }
    pid_ = pid;
}

BackgroundProgram::~BackgroundProgram() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
}

}  // namespace tarvenix::testing
