#include "app/OneBoard.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#ifdef Q_OS_UNIX
#include <QSocketNotifier>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>
#else
#include "board/HostFiles.h"
#include "ui/MessageBox.h"
#endif

namespace app {

namespace {

constexpr int kWaitMs = 2000;
// How long a start waits for a board that is starting in the same desk to be shown and answer:
// as long as its lock is trusted, so that a start on a busy computer still hands over.
constexpr int kLockWaitMs = 10000;


QString userName()
{
    const QString user = qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME"));
    return user.isEmpty() ? QStringLiteral("user") : user;
}

} // namespace

OneBoard::OneBoard(const QString &deskDir, QObject *parent)
    : QObject(parent)
{
    QString desk = QFileInfo(deskDir).canonicalFilePath();
    if (desk.isEmpty()) desk = QDir(deskDir).absolutePath();
    const QByteArray key = QCryptographicHash::hash((userName() + QLatin1Char('\n') + desk).toUtf8(),
                                                    QCryptographicHash::Sha256).toHex().left(24);
    m_name = QStringLiteral("kazamiban-") + QString::fromLatin1(key);
    // Two starts at the same moment: the second waits until the first listens.
    m_lock = std::make_unique<QLockFile>(QDir::temp().filePath(m_name + QStringLiteral(".lock")));
    m_lock->setStaleLockTime(kLockWaitMs);
    m_lock->tryLock(kLockWaitMs);
}

OneBoard::~OneBoard()
{
#ifdef Q_OS_UNIX
    if (m_listening < 0) return;
    delete m_starts;
    ::close(m_listening);
    ::unlink(m_path.constData());
#endif
}

#ifdef Q_OS_UNIX
namespace {

// The address of the socket at `path`; false when the path is too long for one.
bool socketAddress(const QByteArray &path, sockaddr_un &address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return true;
}

// A socket whose connect, sends and receives give up after kWaitMs, so that a board that stopped
// answering never holds a new start.
int boundedSocket()
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    timeval wait{kWaitMs / 1000, (kWaitMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    return fd;
}

} // namespace

bool OneBoard::handedToRunning()
{
    // The user's runtime folder is the user's alone (mode 0700), so only the user's own boards
    // reach the socket.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!folder.isEmpty()) m_path = QFile::encodeName(QDir(folder).filePath(m_name));
    sockaddr_un address;
    if (!socketAddress(m_path, address)) return false;
    const int fd = boundedSocket();
    if (fd < 0) return false;
    // A socket left by a board that ended without closing it refuses: no board runs.
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return false;
    }
    static const char front[] = "front\n";
    ::send(fd, front, sizeof front - 1, MSG_NOSIGNAL);
    // The running board answers once it has come to the front.
    char answer[8];
    for (ssize_t got; (got = ::recv(fd, answer, sizeof answer, 0)) > 0;)
        if (std::memchr(answer, '\n', size_t(got))) break;
    ::close(fd);
    return true;
}

void OneBoard::listen(std::function<void()> toFront)
{
    m_toFront = std::move(toFront);
    sockaddr_un address;
    const int fd = socketAddress(m_path, address) ? boundedSocket() : -1;
    if (fd >= 0) {
        // Nobody answered at this path while the lock was held: what is there was left behind.
        ::unlink(m_path.constData());
        if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 && ::listen(fd, 8) == 0) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            m_listening = fd;
            m_starts = new QSocketNotifier(fd, QSocketNotifier::Read, this);
            connect(m_starts, &QSocketNotifier::activated, this, [this] {
                for (int start; (start = ::accept4(m_listening, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0;)
                    answer(start);
            });
        } else {
            ::close(fd);
        }
    }
    m_lock->unlock();
}

// A later start: once it has said "front", the board comes to the front and says "ok".
void OneBoard::answer(int start)
{
    auto *said = new QSocketNotifier(start, QSocketNotifier::Read, this);
    connect(said, &QSocketNotifier::activated, this, [this, said, start] {
        char text[64];
        const ssize_t got = ::recv(start, text, sizeof text, 0);
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) return;
        if (got > 0 && !std::memchr(text, '\n', size_t(got))) return;
        said->setEnabled(false);
        said->deleteLater();
        if (got > 0) {
            m_toFront();
            static const char ok[] = "ok\n";
            ::send(start, ok, sizeof ok - 1, MSG_NOSIGNAL);
        }
        ::close(start);
    });
}
#else
// On Windows the board holds the desk's name for its whole run (the system lets go of it when the
// board ends, however it ends): a later start finds it held, says so and ends.
bool OneBoard::handedToRunning()
{
    if (kz::holdNameWhileRunning(m_name)) return false;
    ui::messageBox(QStringLiteral("この席の行き先案内板はもう起動しています"), ui::Buttons::Ok, ui::applicationTitle(),
                   ui::Icon::Information);
    return true;
}

void OneBoard::listen(std::function<void()>)
{
    m_lock->unlock();
}
#endif

} // namespace app
