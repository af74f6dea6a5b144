#pragma once
// A plain HTTP/1.1 client for the web tests, on Boost.Beast: one request a connection, or an
// event stream read until an expected text arrives.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>

namespace kztest {

struct HttpReply {
    int status = 0; // 0: no answer (connection refused or closed)
    QMap<QByteArray, QByteArray> headers; // names in lower case; Set-Cookie: the last one
    QByteArray body;
    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
};

using Headers = QList<std::pair<QByteArray, QByteArray>>;

// A request to 127.0.0.1:port; a body is sent as application/json unless headers name a type.
HttpReply request(quint16 port, const QByteArray &method, const QByteArray &target,
                  const QByteArray &body = {}, const Headers &headers = {});

// The same over TLS, trusting any certificate (the tests' own, made for the occasion).
HttpReply requestTls(quint16 port, const QByteArray &method, const QByteArray &target,
                     const QByteArray &body = {}, const Headers &headers = {});

// An open event stream: read() gathers what the server sent until `text` is among it.
class EventStream {
public:
    EventStream(quint16 port, const QByteArray &target, const Headers &headers);
    ~EventStream();
    // True when `text` arrived within the time; everything read so far is in received().
    bool waitFor(const QByteArray &text, int milliseconds = 5000);
    QByteArray received() const;
    int status() const;
    // True when the server closed the stream within the time.
    bool waitClosed(int milliseconds = 5000);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kztest
