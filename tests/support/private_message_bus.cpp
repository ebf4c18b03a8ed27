#include "support/private_message_bus.h"

#include <csignal>
#include <fstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarvenix::testing {

PrivateMessageBus::PrivateMessageBus(const std::filesystem::path& folder) {
    const std::filesystem::path config = folder / "private-bus.conf";
    std::ofstream(config)
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
           "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">"
           "<busconfig><type>session</type><listen>unix:dir="
        << folder.string()
        << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
           "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
           "<allow own=\"*\"/></policy></busconfig>";
    int addressPipe[2];
    if (pipe(addressPipe) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(addressPipe[0]);
        const std::string print = "--print-address=" + std::to_string(addressPipe[1]);
        const std::string file = "--config-file=" + config.string();
        execlp("dbus-daemon", "dbus-daemon", "--nofork", print.c_str(), file.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(addressPipe[1]);
    char buffer[512];
    ssize_t n;
    while ((n = read(addressPipe[0], buffer, sizeof buffer)) > 0) {
        address_.append(buffer, static_cast<size_t>(n));
        if (address_.find('\n') != std::string::npos) break;
    }
    close(addressPipe[0]);
    if (auto newline = address_.find('\n'); newline != std::string::npos) {
        address_.resize(newline);
    } else {
        address_.clear();
    }
}

PrivateMessageBus::~PrivateMessageBus() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

}  // namespace tarvenix::testing
