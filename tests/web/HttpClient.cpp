#include "HttpClient.h"

#include <utility>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <chrono>

namespace kztest {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

template <class Stream>
HttpReply exchange(Stream &stream, quint16 port, const QByteArray &method, const QByteArray &target,
                   const QByteArray &body, const Headers &headers)
{
    HttpReply reply;
    boost::system::error_code ec;
    http::request<http::string_body> req;
    req.method_string(std::string(method.constData(), size_t(method.size())));
    req.target(std::string(target.constData(), size_t(target.size())));
    req.version(11);
    req.set(http::field::host, "127.0.0.1:" + std::to_string(port));
    bool typed = false;
    for (const auto &[name, value] : headers) {
        req.set(std::string(name.constData(), size_t(name.size())), std::string(value.constData(), size_t(value.size())));
        typed = typed || name.toLower() == "content-type";
    }
    // Only a non-empty body with no Content-Type of the caller's gets JSON; an empty body gets no
    // type.
    if (!body.isEmpty() && !typed)
        req.set(http::field::content_type, "application/json");
    req.body() = std::string(body.constData(), size_t(body.size()));
    // prepare_payload sets Content-Length from the body, for example 2 for "{}".
    req.prepare_payload();
    http::write(stream, req, ec);
    // A server may refuse before the whole body is read (413): its answer is still there.
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // An answer body over 16 MiB stops the read.
    parser.body_limit(16 * 1024 * 1024);
    http::read(stream, buffer, parser, ec);
    // The reply stays empty (status 0) only when not even the header was parsed. After a later
    // error, the status, the headers and the body read so far are still returned.
    if (ec && !parser.is_header_done())
        return reply;
    const auto &res = parser.get();
    reply.status = int(res.result_int());
    // Names are stored in lower case for HttpReply::header, so of repeated headers the last one
    // wins.
    for (const auto &f : res)
        reply.headers[QByteArray(f.name_string().data(), qsizetype(f.name_string().size())).toLower()] =
            QByteArray(f.value().data(), qsizetype(f.value().size()));
    reply.body = QByteArray(res.body().data(), qsizetype(res.body().size()));
    return reply;
}

} // namespace

HttpReply request(quint16 port, const QByteArray &method, const QByteArray &target, const QByteArray &body,
                  const Headers &headers)
{
    asio::io_context io;
    beast::tcp_stream stream(io);
    boost::system::error_code ec;
    stream.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), ec);
    if (ec)
        return {};
    return exchange(stream, port, method, target, body, headers);
}

HttpReply requestTls(quint16 port, const QByteArray &method, const QByteArray &target, const QByteArray &body,
                     const Headers &headers)
{
    asio::io_context io;
    asio::ssl::context tls(asio::ssl::context::tls_client);
    // The server's certificate is not verified, so a self-made certificate is accepted.
    tls.set_verify_mode(asio::ssl::verify_none);
    beast::ssl_stream<beast::tcp_stream> stream(io, tls);
    boost::system::error_code ec;
    // Connect on the TCP layer, then shake hands only if that worked; one check of ec covers both
    // steps.
    beast::get_lowest_layer(stream).connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), ec);
    if (!ec)
        stream.handshake(asio::ssl::stream_base::client, ec);
    if (ec)
        return {};
    return exchange(stream, port, method, target, body, headers);
}

struct EventStream::Impl {
    asio::io_context io;
    tcp::socket socket{io};
    QByteArray received;
    int status = 0;
    bool closed = false;
};

EventStream::EventStream(quint16 port, const QByteArray &target, const Headers &headers)
    : d(std::make_unique<Impl>())
{
    boost::system::error_code ec;
    d->socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), ec);
    if (ec)
        return;
    // The request head is written by hand with no body and ends with the blank line.
    QByteArray head = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
    for (const auto &[name, value] : headers)
        head += name + ": " + value + "\r\n";
    head += "\r\n";
    asio::write(d->socket, asio::buffer(head.constData(), size_t(head.size())), ec);
}

EventStream::~EventStream() = default;

bool EventStream::waitFor(const QByteArray &text, int milliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    char chunk[4096];
    while (!d->received.contains(text)) {
        bool done = false;
        bool failed = false;
        d->socket.async_read_some(asio::buffer(chunk), [&](boost::system::error_code ec, size_t n) {
            done = true;
            failed = bool(ec);
            d->received.append(chunk, qsizetype(n));
        });
        // The last run stopped when it had no work left, and without a restart run_for would
        // return at once.
        d->io.restart();
        while (!done && std::chrono::steady_clock::now() < deadline)
            d->io.run_for(std::chrono::milliseconds(50));
        if (!done) {
            // Cancel the read and run until its handler has run, with an aborted error and 0
            // bytes, before chunk and the captured locals go out of scope.
            d->socket.cancel();
            d->io.restart();
            d->io.run();
            return d->received.contains(text);
        }
        // A failed read, such as the end of the stream, marks the stream closed; the last data was
        // still appended, so text is checked once more.
        if (failed) {
            d->closed = true;
            return d->received.contains(text);
        }
    }
    // "HTTP/1.1 200 OK" gives mid(9, 3) = "200".
    if (d->status == 0 && d->received.startsWith("HTTP/1.1 "))
        d->status = d->received.mid(9, 3).toInt();
    return true;
}

QByteArray EventStream::received() const { return d->received; }

bool EventStream::waitClosed(int milliseconds)
{
    // Nothing the server sends holds a NUL byte: this reads until the end or the time is up.
    waitFor(QByteArray(1, '\0'), milliseconds);
    return d->closed;
}

int EventStream::status() const
{
    // Parsed again from received on each call, and 0 until a status line has arrived.
    return d->received.startsWith("HTTP/1.1 ") ? d->received.mid(9, 3).toInt() : 0;
}

} // namespace kztest
