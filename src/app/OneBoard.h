#pragma once
// One board per desk: a second start in the same desk folder brings the running board to the
// front and ends, instead of opening a second board on the same files. On Linux the boards of one
// user find each other through a local socket named after the desk folder, in the user's own
// runtime folder; on Windows the board holds the desk's name while it runs and a second start
// says so.
//
// Before the window only the look for a running board is done (a lock of the desk's name and one
// connect); listening for later starts is set up after the window is shown, and the lock is held
// until then, so a start meanwhile waits for it instead of opening a second board.

#include <QLockFile>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace app {

class OneBoard : public QObject {
public:
    explicit OneBoard(const QString &deskDir, QObject *parent = nullptr);
    ~OneBoard() override;

    // True when a board already runs in this desk; it was asked to come to the front.
    bool handedToRunning();
    // Answers later starts in this desk by calling `toFront`, and lets go of the lock.
    void listen(std::function<void()> toFront);

private:
    QString m_name;
    std::unique_ptr<QLockFile> m_lock; // held from the look for a running board to listening
#ifdef Q_OS_UNIX
    void answer(int start);
    QByteArray m_path;               // the socket's path
    int m_listening = -1;            // the listening socket, -1 before listen()
    QSocketNotifier *m_starts = nullptr;
    std::function<void()> m_toFront;
#endif
};

} // namespace app
