// What a status-bar call costs at the least: connect to the tray program's socket, ask for its
// --waybar answer as the command line does, copy the answer out. Links the C and C++ runtimes
// only.
//
//   bench_socket_client        (the socket in $XDG_RUNTIME_DIR)

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int main() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime) return 2;
    const std::string path = std::string(runtime) + "/tarvenix.socket";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return 2;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 1;
    const char request[] = "waybar\n";
    if (write(fd, request, sizeof request - 1) != static_cast<ssize_t>(sizeof request - 1))
        return 1;
    std::string answer;
    char buffer[4096];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) answer.append(buffer, got);
    close(fd);
    return answer.empty() || std::fwrite(answer.data(), 1, answer.size(), stdout) != answer.size();
}
