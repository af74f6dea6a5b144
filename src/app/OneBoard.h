#pragma once
// One board per desk: a second start in the same desk folder brings the running board to the
// front and ends, instead of opening a second board on the same files. The boards of one user
// find each other through a local socket named after the desk folder.

#include <QLockFile>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QLocalServer;

namespace app {

class OneBoard : public QObject {
public:
    explicit OneBoard(const QString &deskDir, QObject *parent = nullptr);
    ~OneBoard() override;

    // True when a board already runs in this desk; it was asked to come to the front.
    bool handedToRunning();
    // Answers later starts in this desk by calling `toFront`.
    void listen(std::function<void()> toFront);

private:
    QString m_name;
    std::unique_ptr<QLockFile> m_lock; // held from the look for a running board to listening
    QLocalServer *m_server = nullptr;
};

} // namespace app
