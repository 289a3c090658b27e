#include "shell/DisplayCheck.h"

#include "base/Brand.h"
#include "base/Quoted.h"

#include <QRegularExpression>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace vellumet::shell {

namespace {

// The first TCP port of X displays: display n listens at 6000 + n.
constexpr int kXBasePort = 6000;
// Where X servers of this machine put their sockets, display n as X<n>.
const QString kXSocketFolder = QStringLiteral("/tmp/.X11-unix/X");

// The platform the toolkit is told to use, from the command line before the
// environment, as the toolkit reads them; empty when none is named. The
// environment may name several, separated by ";", tried in order.
QStringList namedPlatforms(const QStringList& commandLine, const QProcessEnvironment& environment) {
    for (qsizetype i = 1; i + 1 < commandLine.size(); ++i)
        if (commandLine[i] == u"-platform" || commandLine[i] == u"--platform")
            return {commandLine[i + 1]};
    return environment.value(QStringLiteral("QT_QPA_PLATFORM")).split(u';', Qt::SkipEmptyParts);
}

// The X display: -display on the command line before DISPLAY, as X reads them.
QString namedXDisplay(const QStringList& commandLine, const QProcessEnvironment& environment) {
    for (qsizetype i = 1; i + 1 < commandLine.size(); ++i)
        if (commandLine[i] == u"-display" || commandLine[i] == u"--display")
            return commandLine[i + 1];
    return environment.value(QStringLiteral("DISPLAY"));
}

#if defined(Q_OS_UNIX)

// A socket, closed with its scope.
class Socket {
public:
    Socket(int domain, int type, int protocol) : fd_(::socket(domain, type, protocol)) {
        if (fd_ >= 0)
            ::fcntl(fd_, F_SETFD, FD_CLOEXEC);
    }
    ~Socket() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // Connects without waiting longer than the check allows.
    bool connect(const sockaddr* address, socklen_t length) const {
        if (fd_ < 0 || ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK) != 0)
            return false;
        if (::connect(fd_, address, length) == 0)
            return true;
        // A local server whose queue is full is there all the same.
        if (errno == EAGAIN && address->sa_family == AF_UNIX)
            return true;
        if (errno != EINPROGRESS)
            return false;
        pollfd waiting{.fd = fd_, .events = POLLOUT, .revents = 0};
        if (::poll(&waiting, 1, kDisplayAnswerTimeoutMs) != 1)
            return false;
        int error = 0;
        socklen_t size = sizeof error;
        return ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }

private:
    int fd_;
};

bool answersAtSocket(const QByteArray& path, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An abstract name starts with a NUL and is not NUL-terminated.
    const size_t offset = abstract ? 1 : 0;
    if (path.isEmpty() || offset + size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path + offset, path.constData(), size_t(path.size()));
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + size_t(path.size()) +
                                  (abstract ? 0 : 1));
    return Socket(AF_UNIX, SOCK_STREAM, 0)
        .connect(reinterpret_cast<const sockaddr*>(&address), length);
}

bool answersAtHost(const QByteArray& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.constData(), QByteArray::number(port).constData(), &hints, &found) != 0)
        return false;
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> held(found, ::freeaddrinfo);
    for (const addrinfo* a = found; a; a = a->ai_next)
        if (Socket(a->ai_family, a->ai_socktype, a->ai_protocol).connect(a->ai_addr, a->ai_addrlen))
            return true;
    return false;
}

#endif

} // namespace

std::optional<DisplayAddress> xDisplayAddress(const QString& display) {
    // [protocol/][host]:number[.screen]; a host may hold colons (IPv6).
    static const QRegularExpression name(
        QStringLiteral("^(?:([A-Za-z]+)/)?([^/]*):([0-9]+)(?:\\.[0-9]+)?$"));
    const QRegularExpressionMatch match = name.match(display);
    if (!match.hasMatch())
        return std::nullopt;
    const QString protocol = match.captured(1).toLower();
    const QString host = match.captured(2);
    bool inRange = false;
    const int number = match.captured(3).toInt(&inRange);
    if (!inRange || number > 0xFFFF - kXBasePort)
        return std::nullopt;
    const bool local =
        protocol == u"unix" || (protocol.isEmpty() && (host.isEmpty() || host == u"unix"));
    if (local)
        return DisplayAddress{.socketPath = kXSocketFolder + QString::number(number),
                              .abstractToo = true};
    if (!protocol.isEmpty() && protocol != u"tcp" && protocol != u"inet" && protocol != u"inet6")
        return std::nullopt;
    return DisplayAddress{.host = host.isEmpty() ? QStringLiteral("localhost") : host,
                          .port = kXBasePort + number};
}

std::optional<DisplayAddress> waylandDisplayAddress(const QString& display,
                                                    const QProcessEnvironment& environment) {
    if (display.startsWith(u'/'))
        return DisplayAddress{.socketPath = display};
    const QString folder = environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
    if (folder.isEmpty())
        return std::nullopt;
    return DisplayAddress{.socketPath = folder + u'/' + display};
}

bool answersAt(const DisplayAddress& address) {
#if defined(Q_OS_UNIX)
    if (!address.socketPath.isEmpty()) {
        const QByteArray path = address.socketPath.toLocal8Bit();
        if (answersAtSocket(path, /*abstract=*/false))
            return true;
#if defined(Q_OS_LINUX)
        return address.abstractToo && answersAtSocket(path, /*abstract=*/true);
#else
        return false;
#endif
    }
    return answersAtHost(address.host.toLocal8Bit(), address.port);
#else
    // No X or Wayland here: whatever is named is the toolkit's to find.
    Q_UNUSED(address);
    return true;
#endif
}

DisplayCheck checkDisplay(const QStringList& commandLine, const QProcessEnvironment& environment,
                          const std::function<bool(const DisplayAddress&)>& answers) {
    DisplayCheck check;
    // A display named answers, or counts as answering when its address
    // cannot be read; the first that does not is kept for the sentence.
    const auto answering = [&](const QString& display,
                               const std::optional<DisplayAddress>& address) {
        if (display.isEmpty())
            return false;
        if (!address || answers(*address))
            return true;
        if (check.unanswered.isEmpty())
            check.unanswered = display;
        return false;
    };
    const auto x = [&] {
        const QString display = namedXDisplay(commandLine, environment);
        return answering(display, xDisplayAddress(display));
    };
    const auto wayland = [&] {
        const QString display = environment.value(QStringLiteral("WAYLAND_DISPLAY"));
        if (!environment.value(QStringLiteral("WAYLAND_SOCKET")).isEmpty())
            return true; // a connection handed over already
        return answering(display, waylandDisplayAddress(display, environment));
    };

    const QStringList platforms = namedPlatforms(commandLine, environment);
    if (platforms.isEmpty())
        check.available = x() || wayland();
    for (const QString& platform : platforms) {
        // A platform's options follow its name after a colon ("xcb:…").
        const QString name = platform.section(u':', 0, 0);
        check.available = name == u"xcb" ? x() : name.startsWith(u"wayland") ? wayland() : true;
        if (check.available)
            break;
    }
    if (check.available)
        check.unanswered.clear();
    return check;
}

QString snapshotNeedsDisplayMessage() {
    return QStringLiteral("--snapshot needs a display: run it in a desktop session, under "
                          "xvfb-run, or with QT_QPA_PLATFORM=offscreen.");
}

QString noDisplayMessage(const DisplayCheck& check) {
    const QString found =
        check.unanswered.isEmpty()
            ? QStringLiteral("none was found (DISPLAY and WAYLAND_DISPLAY are not set)")
            : QStringLiteral("the display ") + quoted(check.unanswered) +
                  QStringLiteral(" isn’t answering");
    return Brand::name + QStringLiteral(" needs a display to show its window, and ") + found +
           QStringLiteral(". Run it in a desktop session; --help and --version work without "
                          "one.");
}

} // namespace vellumet::shell
