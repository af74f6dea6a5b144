#pragma once
// The HTTP server of kazamiban-web: Boost.Beast over Asio (and OpenSSL for TLS) on one network
// thread, with the board's file work on a thread of its own and password hashing on another, one
// hash at a time. It serves the page's files and the JSON API, holds the event streams, and keeps
// every rule for a server that phones reach: limits, timeouts, sessions, the origin check, the
// security headers.

#include <QString>
#include <QStringList>

#include <memory>

namespace kz::web {

class Accounts;
class WebDesk;

struct ServerOptions {
    QString address = QStringLiteral("127.0.0.1");
    quint16 port = 8080; // 0: any free port (tests)
    QString tlsCert;     // both set: every connection is TLS
    QString tlsKey;
    QStringList trustedProxies; // addresses whose X-Forwarded-For and -Proto are believed
    int maxConnections = 2000;
    int maxPerAddress = 64;
    int headerLimit = 8 * 1024;
    int bodyLimit = 16 * 1024;
    int readTimeoutSeconds = 20;  // a request must arrive whole within this
    int idleTimeoutSeconds = 75;  // a kept-alive connection without a request is closed
    int pollMilliseconds = 250;   // how often the shared files are looked at for the streams
    int heartbeatSeconds = 25;    // an event stream's keep-alive comment
};

class Server {
public:
    Server(ServerOptions options, Accounts &accounts, WebDesk &desk);
    ~Server();
    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;

    // Binds and listens; false with error set (in Japanese) when it cannot.
    bool listen(QString &error);
    // The port listened on (the one chosen when the options said 0).
    quint16 port() const;
    // Serves until stop(); on the calling thread.
    void run();
    // From any thread: run() returns soon after.
    void stop();

    // The event streams' looks at the shared files so far, and how many files they read (person.dat,
    // an account's memo file): a file whose stamp has settled is not read again until it changes.
    // From any thread.
    struct PollCounts {
        quint64 polls = 0;
        quint64 reads = 0;
    };
    PollCounts pollCounts() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kz::web
