#include "cli/running_program.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tarvenix::Entry {

namespace {

class Socket {
  public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

using Clock = std::chrono::steady_clock;

// The tray's records take a few KiB; far more is no answer of its.
constexpr std::size_t kMaxAnswerBytes = std::size_t{1} << 20;

int millisecondsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Only a program of our own user may answer for us: a socket somebody else put in our place could
// tell anything.
bool peerIsOurUser(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
           peer.uid == ::geteuid();
}

bool waitFor(int fd, short events, Clock::time_point deadline) {
    pollfd entry{fd, events, 0};
    while (true) {
        const int ready = ::poll(&entry, 1, millisecondsLeft(deadline));
        if (ready > 0) return true;
        if (ready == 0 || errno != EINTR) return false;
    }
}

}  // namespace

std::filesystem::path programSocket(const std::filesystem::path& folder) {
    return folder / "tarvenix.socket";
}

std::optional<std::string> askRunningProgram(const std::filesystem::path& socket,
                                             std::string_view request,
                                             std::chrono::milliseconds limit) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = socket.string();
    if (path.empty() || path.size() >= sizeof address.sun_path) return std::nullopt;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    Socket connection(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (connection.get() < 0) return std::nullopt;
    // A socket file left behind by a program that has ended refuses at once.
    if (::connect(connection.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
        0)
        return std::nullopt;
    if (!peerIsOurUser(connection.get())) return std::nullopt;

    const Clock::time_point deadline = Clock::now() + limit;
    std::size_t sent = 0;
    while (sent < request.size()) {
        if (!waitFor(connection.get(), POLLOUT, deadline)) return std::nullopt;
        const ssize_t n = ::send(connection.get(), request.data() + sent, request.size() - sent,
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return std::nullopt;
        sent += static_cast<std::size_t>(n);
    }

    std::string answer;
    char chunk[16 * 1024];
    while (true) {
        if (!waitFor(connection.get(), POLLIN, deadline)) return std::nullopt;
        const ssize_t n = ::recv(connection.get(), chunk, sizeof chunk, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) return answer;
        if (answer.size() + static_cast<std::size_t>(n) > kMaxAnswerBytes) return std::nullopt;
        answer.append(chunk, static_cast<std::size_t>(n));
    }
}

}  // namespace tarvenix::Entry
