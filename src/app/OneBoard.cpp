#include "app/OneBoard.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#ifdef KAZAMIBAN_HAVE_LOCAL_SOCKET
#include <QLocalServer>
#include <QLocalSocket>
#else
#include "board/HostFiles.h"
#include "ui/MessageBox.h"
#endif

namespace app {

namespace {

constexpr int kWaitMs = 2000;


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
    m_lock->setStaleLockTime(10000);
    m_lock->tryLock(kWaitMs);
}

OneBoard::~OneBoard() = default;

#ifdef KAZAMIBAN_HAVE_LOCAL_SOCKET
bool OneBoard::handedToRunning()
{
    QLocalSocket running;
    running.connectToServer(m_name);
    if (!running.waitForConnected(kWaitMs)) return false;
    running.write("front\n");
    running.flush();
    running.waitForBytesWritten(kWaitMs);
    // The running board answers once it has come to the front.
    running.waitForReadyRead(kWaitMs);
    return true;
}

void OneBoard::listen(std::function<void()> toFront)
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left by a board that ended without closing it answers nobody: take its place.
    if (!m_server->listen(m_name)) {
        QLocalServer::removeServer(m_name);
        m_server->listen(m_name);
    }
    connect(m_server, &QLocalServer::newConnection, this, [this, toFront] {
        while (QLocalSocket *start = m_server->nextPendingConnection()) {
            connect(start, &QLocalSocket::disconnected, start, &QObject::deleteLater);
            connect(start, &QLocalSocket::readyRead, this, [start, toFront] {
                if (!start->canReadLine()) return;
                start->readAll();
                toFront();
                start->write("ok\n");
                start->flush();
            });
        }
    });
    m_lock->unlock();
}
#else
// Without local sockets (a Qt built without its network module) the board holds the desk's name
// for its whole run (the system lets go of it when the board ends, however it ends): a later
// start finds it held, says so and ends.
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
