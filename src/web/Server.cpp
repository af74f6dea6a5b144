/*
 * Serves the web page and its JSON API over HTTP or HTTPS with Boost.Asio coroutines on one
 * network thread, while account and desk file work runs on a one-thread file pool and password
 * checks on a one-thread hashing pool; `on` hands results back to the network thread. Each
 * accepted connection reads requests in a loop: ordinary calls go through handle, logins through
 * the throttle and the hashing pool, and a GET of the events route turns the connection into a
 * server-sent event stream. While any stream is open, a timer-driven poll reads person.dat and
 * memo files on the file thread and queues what changed to each stream. listen must succeed before
 * run, and stop or the destructor ends the io_context.
 */
#include "web/Server.h"

#include "web/Accounts.h"
#include "web/ApiRequests.h"
#include "web/LoginThrottle.h"
#include "web/WebDesk.h"

#include "board/FileStamp.h"

#include <utility> // before Asio: its awaitable uses std::exchange

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace kz::web {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using asio::awaitable;
using asio::use_awaitable;

namespace {

using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

// Copies exactly size() bytes, so embedded zero bytes survive.
std::string bytes(const QByteArray &b) { return std::string(b.constData(), size_t(b.size())); }
std::string utf8(const QString &s) { return bytes(s.toUtf8()); }
QByteArray qbytes(beast::string_view v) { return QByteArray(v.data(), qsizetype(v.size())); }

// Only this server's own scripts, styles, images, fetches and manifest are allowed; the page
// cannot be framed, post forms or set a base URL.
const char *const kCsp = "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
                         "connect-src 'self'; manifest-src 'self'; base-uri 'none'; form-action 'none'; "
                         "frame-ancestors 'none'";

// One file of the page, from the program's resources.
struct Asset {
    std::string body;
    std::string type;
};

// A resource that fails to open is left out of the map, so requests for it get 404 from handle.
std::map<QString, Asset> loadAssets()
{
    static const std::pair<const char *, const char *> kFiles[] = {
        {"index.html", "text/html; charset=utf-8"},
        {"app.css", "text/css; charset=utf-8"},
        {"app.js", "text/javascript; charset=utf-8"},
        {"manifest.webmanifest", "application/manifest+json"},
        {"icon.svg", "image/svg+xml"},
        {"icon-256.png", "image/png"},
    };
    std::map<QString, Asset> assets;
    for (const auto &[name, type] : kFiles) {
        QFile f(QStringLiteral(":/web/") + QLatin1String(name));
        if (f.open(QIODevice::ReadOnly))
            assets[QLatin1String(name)] = {bytes(f.readAll()), type};
    }
    return assets;
}

// The client's address as text, IPv4 addresses seen through an IPv6 socket as IPv4.
std::string addressText(const asio::ip::address &a)
{
    // A v4-mapped IPv6 address is written in plain IPv4 form, so one client has a single key in
    // the per-address limits and the trusted-proxy list.
    if (a.is_v6() && a.to_v6().is_v4_mapped())
        return asio::ip::make_address_v4(asio::ip::v4_mapped, a.to_v6()).to_string();
    return a.to_string();
}

// Brings configured text into the same form as socket addresses, so the two compare equal as
// strings; text that does not parse as an address gives nullopt.
std::optional<std::string> parsedAddress(std::string_view text)
{
    boost::system::error_code ec;
    const auto a = asio::ip::make_address(std::string(text), ec);
    if (ec)
        return std::nullopt;
    return addressText(a);
}

// Only spaces and tabs are removed, from both ends.
std::string_view trimmed(std::string_view v)
{
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t'))
        v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t'))
        v.remove_suffix(1);
    return v;
}

// What the server knows about a request besides its own fields.
struct Peer {
    std::string address; // the client's, through a trusted proxy its forwarded address
    bool https = false;  // reached over TLS, here or at a trusted proxy
};

// One event stream: the events waiting to be written and the timer its writer sleeps on.
struct Subscriber {
    // The timer is bound to the network executor; the queue and the gone flag are touched only
    // there, by eventStream and by the delivery step of poll.
    explicit Subscriber(const asio::any_io_executor &ex, QString who) : wake(ex), account(std::move(who)) {}
    asio::steady_timer wake;
    QString account;
    std::deque<std::string> queue;
    bool gone = false; // the client went away, or the stream ends
};

// For example, event("board", json) gives "event: board\ndata: " followed by the JSON and a blank
// line, one server-sent event.
std::string event(const char *name, const QByteArray &json)
{
    return std::string("event: ") + name + "\ndata: " + bytes(json) + "\n\n";
}

} // namespace

struct Server::Impl {
    Impl(ServerOptions o, Accounts &a, WebDesk &w)
        : options(std::move(o)), accounts(a), desk(w), assets(loadAssets())
    {
        // Proxy entries that do not parse as addresses are dropped without an error.
        for (const QString &p : options.trustedProxies)
            if (auto a2 = parsedAddress(utf8(p)))
                trusted.push_back(*a2);
    }

    // What the connections' coroutines use is declared before the network's io_context: the
    // coroutines still pending when the server ends are destroyed with it, and their counters must
    // outlive them.
    ServerOptions options;
    Accounts &accounts;
    WebDesk &desk;
    std::map<QString, Asset> assets;
    std::vector<std::string> trusted;
    LoginThrottle throttle;
    // Logins queued on or running in the hashing pool; login refuses new ones at 32.
    std::atomic<int> pendingHashes{0};

    // Network thread only.
    int connections = 0;
    // Open connections per client socket address; an entry is removed when its count reaches zero.
    std::map<std::string, int> perAddress;
    // Weak pointers, so a Subscriber is freed as soon as its stream's coroutine ends; poll drops
    // the expired ones.
    std::map<QString, std::vector<std::weak_ptr<Subscriber>>> subscribers;
    // True while a poll is scheduled or running, so startPolling never starts a second chain.
    bool polling = false;

    // File thread only: what the streams were last told.
    struct Seen {
        kz::SeenStamp person;
        std::map<QString, QByteArray> board; // the board last told to each account's streams
        std::map<QString, kz::SeenStamp> memos;
        std::map<QString, int> unread;
    } seen;
    // Counts of polls and of file reads made by them, read from any thread by pollCounts.
    std::atomic<quint64> polls{0};
    std::atomic<quint64> pollReads{0};

    // One thread each: file work runs strictly in posting order, and hashes wait in line.
    asio::thread_pool files{1};
    asio::thread_pool hashing{1};
    asio::io_context io{1};
    std::optional<ssl::context> tls;
    tcp::acceptor acceptor{io};
    asio::steady_timer pollTimer{io};

    // ---- Running work elsewhere -----------------------------------------------------------
    // Runs f on the pool and resumes the coroutine with its result back on the network thread.
    template <class F>
    awaitable<std::invoke_result_t<F>> on(asio::thread_pool &pool, F f)
    {
        using R = std::invoke_result_t<F>;
        // The completion handler is posted back to io, so the awaiting coroutine always resumes on
        // the network thread; the result is moved through both posts and R must be movable.
        return asio::async_initiate<const asio::use_awaitable_t<> &, void(R)>(
            [this, &pool](auto handler, F fn) {
                asio::post(pool, [this, handler = std::move(handler), fn = std::move(fn)]() mutable {
                    R result = fn();
                    asio::post(io, [handler = std::move(handler), result = std::move(result)]() mutable {
                        std::move(handler)(std::move(result));
                    });
                });
            },
            use_awaitable, std::move(f));
    }

    // (Every awaited operation is first held in a variable: GCC 12 destroys a temporary of the
    // awaiting expression twice when it holds a QString.)

    // ---- Answers --------------------------------------------------------------------------
    Response answer(const Request &req, int status, std::string body, const char *type = "application/json")
    {
        // Every answer carries the security headers and no-store; callers that want caching
        // overwrite cache_control afterwards.
        Response res{http::status(unsigned(status)), req.version()};
        res.set(http::field::server, "kazamiban-web");
        res.set(http::field::content_type, type);
        res.set(http::field::cache_control, "no-store");
        res.set("Content-Security-Policy", kCsp);
        res.set("X-Content-Type-Options", "nosniff");
        res.set("X-Frame-Options", "DENY");
        res.set("Referrer-Policy", "no-referrer");
        res.set("Cross-Origin-Opener-Policy", "same-origin");
        res.set("Cross-Origin-Resource-Policy", "same-origin");
        // HSTS is sent only when this process terminates TLS itself, not when a proxy reports
        // HTTPS.
        if (tls)
            res.set(http::field::strict_transport_security, "max-age=31536000");
        res.body() = std::move(body);
        // The connection stays open exactly when the request asked for it.
        res.keep_alive(req.keep_alive());
        res.prepare_payload();
        return res;
    }
    Response answer(const Request &req, const Reply &r) { return answer(req, r.status, bytes(r.json)); }
    Response failure(const Request &req, int status, const QString &reason)
    {
        return answer(req, errorReply(status, reason));
    }

    // The __Host- prefix requires Secure and Path=/ with no Domain, which cookie() supplies only
    // over HTTPS; plain HTTP uses the bare name.
    std::string cookieName(const Peer &peer) const { return peer.https ? "__Host-kzsession" : "kzsession"; }

    std::string cookie(const Peer &peer, const QString &value, qint64 maxAge) const
    {
        // An empty value with maxAge 0 makes the browser delete the cookie, which is how logout
        // uses it.
        std::string c = cookieName(peer) + "=" + utf8(value) + "; Path=/; Max-Age=" + std::to_string(maxAge) +
                        "; HttpOnly; SameSite=Strict";
        if (peer.https)
            c += "; Secure";
        return c;
    }

    // ---- Who is asking --------------------------------------------------------------------
    Peer peerOf(const Request &req, const std::string &socketAddress) const
    {
        // By default the socket's own address and whether this server runs TLS; forwarded headers
        // count only from a trusted proxy.
        Peer p{socketAddress, bool(tls)};
        if (std::find(trusted.begin(), trusted.end(), socketAddress) == trusted.end())
            return p;
        // The proxy appends the address it saw last; anything before it the client may have made up.
        if (const auto xff = req.find("X-Forwarded-For"); xff != req.end()) {
            std::string_view v(xff->value().data(), xff->value().size());
            // Only the text after the last comma is used; if it does not parse, the socket address
            // stays.
            const size_t comma = v.rfind(',');
            if (comma != std::string_view::npos)
                v.remove_prefix(comma + 1);
            if (auto a = parsedAddress(trimmed(v)))
                p.address = *a;
        }
        if (const auto proto = req.find("X-Forwarded-Proto"); proto != req.end())
            p.https = beast::iequals(trimmed(std::string_view(proto->value().data(), proto->value().size())), "https");
        return p;
    }

    std::optional<QString> sessionId(const Request &req, const Peer &peer) const
    {
        const auto c = req.find(http::field::cookie);
        if (c == req.end())
            return std::nullopt;
        // param_list expects each parameter after a semicolon, so the prefix lets the first cookie
        // of "a=1; b=2" be read too.
        const std::string list = "; " + std::string(c->value());
        // The first cookie with this scheme's name wins; a kzsession cookie is not read over
        // HTTPS, nor the __Host- one over HTTP.
        for (const auto &param : http::param_list(list))
            if (param.first == cookieName(peer))
                return QString::fromLatin1(qbytes(param.second));
        return std::nullopt;
    }

    // Called on the file thread through `on`. An Authorization header decides alone: any scheme
    // other than Bearer gives nullopt even with a valid session cookie.
    std::optional<QString> account(const Request &req, const Peer &peer)
    {
        if (const auto auth = req.find(http::field::authorization); auth != req.end()) {
            const std::string_view v(auth->value().data(), auth->value().size());
            // The length check refuses "Bearer " with nothing after it.
            if (v.size() > 7 && beast::iequals(v.substr(0, 7), "Bearer "))
                return accounts.tokenAccount(QString::fromLatin1(qbytes(trimmed(v.substr(7)))));
            return std::nullopt;
        }
        if (const auto id = sessionId(req, peer))
            return accounts.sessionAccount(*id);
        return std::nullopt;
    }

    // A state-changing request from a page of another site is refused: its Origin, when sent,
    // must be this server's own.
    bool sameOrigin(const Request &req, const Peer &peer) const
    {
        // A request without Origin passes; one with Origin but no Host is refused; otherwise
        // scheme, host and port must match, case-insensitively.
        const auto origin = req.find(http::field::origin);
        if (origin == req.end())
            return true;
        const auto host = req.find(http::field::host);
        if (host == req.end())
            return false;
        const std::string own = std::string(peer.https ? "https://" : "http://") + std::string(host->value());
        return beast::iequals(origin->value(), own);
    }

    void logWrite(const QString &line)
    {
        // Flushed each line so a log line is not held back in the stdio buffer.
        const QByteArray l = line.toUtf8() + '\n';
        std::fwrite(l.constData(), 1, size_t(l.size()), stderr);
        std::fflush(stderr);
    }

    // ---- The API --------------------------------------------------------------------------
    awaitable<Response> handle(const Request &req, const Peer &peer)
    {
        // Order of checks: assets, unknown paths, then for writes the origin and body type, then
        // login and logout, and only then the caller's account before routing to the desk.
        const RoutedPath path = routePath(qbytes(req.target()));
        const http::verb method = req.method();
        const bool reading = method == http::verb::get || method == http::verb::head;

        // Assets need no login; no-cache replaces no-store, so a browser may keep a copy but must
        // ask again before using it.
        if (path.route == Route::Asset) {
            if (!reading)
                co_return failure(req, 405, QStringLiteral("この操作はできません"));
            const auto it = assets.find(path.asset);
            if (it == assets.end())
                co_return failure(req, 404, QStringLiteral("ありません"));
            Response res = answer(req, 200, it->second.body, it->second.type.c_str());
            res.set(http::field::cache_control, "no-cache");
            co_return res;
        }
        if (path.route == Route::NotFound)
            co_return failure(req, 404, QStringLiteral("ありません"));

        // Applies to every method other than GET and HEAD, logout included.
        if (!reading) {
            if (!sameOrigin(req, peer))
                co_return failure(req, 403, QStringLiteral("ほかのサイトからの操作は受け付けません"));
            const auto type = req.find(http::field::content_type);
            // A body or a Content-Type header requires a JSON type: an empty POST with no
            // Content-Type passes, while one sent as text/plain gets 415.
            if ((!req.body().empty() || type != req.end()) &&
                (type == req.end() || !isJsonType(qbytes(type->value()))))
                co_return failure(req, 415, QStringLiteral("本文は application/json で送ってください"));
        }
        const QByteArray body = qbytes(req.body());

        const auto wrongMethod = [&] { return failure(req, 405, QStringLiteral("この操作はできません")); };
        if (path.route == Route::Login) {
            if (method != http::verb::post)
                co_return wrongMethod();
            co_return co_await login(req, peer, body);
        }
        if (path.route == Route::Logout) {
            if (method != http::verb::post)
                co_return wrongMethod();
            // The session is ended only when a cookie is present; the cookie is cleared and 200
            // returned either way.
            if (const auto id = sessionId(req, peer)) {
                auto work = on(files, [this, id = *id] { accounts.endSession(id); return 0; });
                co_await std::move(work);
            }
            Response res = answer(req, 200, "{}");
            res.set(http::field::set_cookie, cookie(peer, QString(), 0));
            co_return res;
        }

        // req and peer are captured by reference; they outlive the lambda because this coroutine
        // waits for it.
        auto asking = on(files, [this, &req, &peer] { return account(req, peer); });
        const std::optional<QString> who = co_await std::move(asking);
        if (!who)
            co_return failure(req, 401, QStringLiteral("ログインしてください"));
        const QString me = *who;

        // The file work each call asks for, done on the file thread.
        std::function<Reply()> work;
        // Each case either returns an error or fills work, which then runs once on the file
        // thread.
        switch (path.route) {
        case Route::Board:
            if (!reading)
                co_return wrongMethod();
            work = [this, me] { return desk.board(me); };
            break;
        case Route::Presets:
            if (!reading)
                co_return wrongMethod();
            work = [this] { return desk.presets(); };
            break;
        case Route::Destination: {
            if (method != http::verb::put)
                co_return wrongMethod();
            const Parsed<DestinationBody> p = parseDestination(body);
            if (!p.value)
                co_return failure(req, 400, p.error);
            // The destination index comes from the path's number.
            work = [this, me, index = path.number, b = *p.value] { return desk.setDestination(me, index, b); };
            break;
        }
        case Route::Memos: {
            if (reading) {
                work = [this, me] { return desk.memos(me); };
                break;
            }
            if (method != http::verb::post)
                co_return wrongMethod();
            const Parsed<MemoBody> p = parseMemo(body);
            if (!p.value)
                co_return failure(req, 400, p.error);
            work = [this, me, b = *p.value] { return desk.sendMemo(me, b); };
            break;
        }
        case Route::MemoDelete:
            if (method != http::verb::post)
                co_return wrongMethod();
            work = [this, me, record = path.number] { return desk.deleteMemo(me, record); };
            break;
        case Route::RestoreAll:
            if (method != http::verb::post)
                co_return wrongMethod();
            work = [this, me] { return desk.restoreAll(me); };
            break;
        // Also catches Route::Events reaching here, since only a GET of it is turned into a stream
        // in serve.
        default:
            co_return failure(req, 404, QStringLiteral("ありません"));
        }
        auto task = on(files, std::move(work));
        const Reply r = co_await std::move(task);
        Response res = answer(req, r);
        if (path.route == Route::Board && r.status == 200) {
            // The board's version: a script or page that has it already gets 304 and no body.
            const std::string tag =
                "\"" + bytes(QCryptographicHash::hash(r.json, QCryptographicHash::Sha256).toHex().left(32)) + "\"";
            res.set(http::field::etag, tag);
            // If-None-Match must equal the tag exactly, so a list of tags or a weak W/ tag never
            // matches.
            if (const auto inm = req.find(http::field::if_none_match); inm != req.end() && inm->value() == tag) {
                res.result(http::status::not_modified);
                res.body().clear();
                // Removes Content-Length, so the 304 states no length at all.
                res.content_length(boost::none);
            }
        }
        co_return res;
    }

    awaitable<Response> login(const Request &req, const Peer &peer, const QByteArray &body)
    {
        const Parsed<LoginBody> p = parseLogin(body);
        if (!p.value)
            co_return failure(req, 400, p.error);
        const LoginBody b = *p.value;
        const QString address = QString::fromStdString(peer.address);
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // The throttle is checked before any hashing, so a throttled try costs no hash;
        // Retry-After carries the remaining wait.
        if (const qint64 wait = throttle.waitSeconds(b.name, address, now); wait > 0) {
            Response res = failure(req, 429, QStringLiteral("ログインの失敗が続いたため、しばらく待ってからお試しください"));
            res.set(http::field::retry_after, std::to_string(wait));
            co_return res;
        }
        // Hashes wait their turn on one thread; a queue longer than this is a flood, not people.
        if (pendingHashes.load() >= 32) {
            Response res = failure(req, 503, QStringLiteral("混み合っています。少し待ってからお試しください"));
            res.set(http::field::retry_after, "1");
            co_return res;
        }
        ++pendingHashes;
        // A name or password longer than any account's is checked against nothing, at the same cost.
        const bool tooLong = b.name.size() > 64 || b.password.size() > 1024;
        auto check = on(hashing, [this, b, tooLong] {
            const QString hash = tooLong ? QString() : accounts.passwordHash(b.name);
            return verifyPassword(hash, tooLong ? QString() : b.password);
        });
        const bool ok = co_await std::move(check);
        --pendingHashes;
        if (!ok) {
            // The failure is stamped with the time after hashing and logged to stderr as
            // tab-separated time, name and address.
            throttle.failed(b.name, address, QDateTime::currentSecsSinceEpoch());
            logWrite(QStringLiteral("%1\tログイン失敗\t%2\t%3")
                         .arg(QDateTime::currentDateTime().toString(Qt::ISODate), b.name, address));
            co_return failure(req, 401, QStringLiteral("名前かパスワードが違います"));
        }
        // Only the name's count is cleared; the address keeps its failures.
        throttle.succeeded(b.name);
        QString error;
        // error is written on the file thread before the result is posted back, so it is complete
        // when read after the await.
        auto starting = on(files, [this, name = b.name, &error] { return accounts.startSession(name, error); });
        const std::optional<QString> id = co_await std::move(starting);
        if (!id)
            co_return failure(req, 500, error);
        Response res = answer(req, 200, bytes(QJsonDocument(QJsonObject{{QStringLiteral("name"), b.name}}).toJson(QJsonDocument::Compact)));
        // The cookie lives for kSessionSeconds.
        res.set(http::field::set_cookie, cookie(peer, *id, kSessionSeconds));
        co_return res;
    }

    // ---- Event streams --------------------------------------------------------------------
    template <class Stream>
    awaitable<void> eventStream(Stream &stream, const Request &req, const Peer &peer, const QString &me)
    {
        // Only the header is written now; each event then goes out as its own chunk of the chunked
        // body.
        http::response<http::empty_body> res{http::status::ok, req.version()};
        res.set(http::field::server, "kazamiban-web");
        res.set(http::field::content_type, "text/event-stream");
        res.set(http::field::cache_control, "no-store");
        res.set("X-Accel-Buffering", "no"); // a proxy in front passes each event on at once
        res.set("X-Content-Type-Options", "nosniff");
        res.set("Content-Security-Policy", kCsp);
        res.set("Referrer-Policy", "no-referrer");
        res.chunked(true);
        http::response_serializer<http::empty_body> sr{res};
        boost::system::error_code ec;
        // The header write is limited by the read timeout; if it fails the stream never starts.
        beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(options.readTimeoutSeconds));
        co_await http::async_write_header(stream, sr, asio::redirect_error(use_awaitable, ec));
        if (ec)
            co_return;

        auto sub = std::make_shared<Subscriber>(io.get_executor(), me);
        // The first events: the board and the unread count as they are now.
        auto reading = on(files, [this, me] {
            const Reply r = desk.board(me);
            // The first stream of an account: the poll tells it what differs from this.
            if (r.status == 200 && !seen.board.contains(me)) {
                seen.board[me] = r.json;
                seen.unread[me] = desk.unread(me);
            }
            return r;
        });
        const Reply first = co_await std::move(reading);
        // Without a 200 board there is no first event, but the stream still opens.
        if (first.status == 200)
            sub->queue.push_back(event("board", first.json));
        // Registered after the first board is queued, so events from poll always follow it.
        subscribers[me].push_back(sub);
        startPolling();

        // A reader that notices at once when the client goes away (a phone put to sleep, a
        // closed tab), so that its connection is given back without waiting for the next write.
        auto reader = std::make_shared<Subscriber>(io.get_executor(), me);
        // Set to never expire, so the final wait below ends only through the reader's cancel.
        reader->wake.expires_at(asio::steady_timer::time_point::max());
        bool readerDone = false;
        // Its read has no time limit (a stream is quiet by nature); each write keeps its own.
        beast::get_lowest_layer(stream).expires_never();
        // The reader captures stream and readerDone by reference; both stay valid because this
        // coroutine waits for the reader before returning.
        asio::co_spawn(
            io,
            [&stream, sub, reader, &readerDone]() -> awaitable<void> {
                char sink[256];
                boost::system::error_code e;
                // Whatever the client sends is discarded; the loop ends on any error, end of
                // stream or cancellation.
                while (!e)
                    co_await stream.async_read_some(asio::buffer(sink), asio::redirect_error(use_awaitable, e));
                readerDone = true;
                sub->gone = true;
                sub->wake.cancel();
                reader->wake.cancel();
            },
            asio::detached);

        while (!sub->gone) {
            while (!sub->queue.empty() && !sub->gone) {
                const std::string msg = std::move(sub->queue.front());
                sub->queue.pop_front();
                // Each chunk gets the read timeout: a client that takes longer to accept one fails
                // the write and ends the stream.
                beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(options.readTimeoutSeconds));
                co_await asio::async_write(stream, http::make_chunk(asio::buffer(msg)),
                                           asio::redirect_error(use_awaitable, ec));
                if (ec)
                    sub->gone = true;
            }
            if (sub->gone)
                break;
            sub->wake.expires_after(std::chrono::seconds(options.heartbeatSeconds));
            // A cancel from poll or the reader gives an error here, skipping the heartbeat and
            // looping back to write the queue.
            co_await sub->wake.async_wait(asio::redirect_error(use_awaitable, ec));
            // A heartbeat is sent only after a full heartbeat interval with nothing queued.
            if (!ec && sub->queue.empty() && !sub->gone) {
                // A quiet stream: its session or token must still be good (a revoke, a logout
                // elsewhere, an expiry end it), and a line keeps proxies from closing it.
                auto asking = on(files, [this, &req, &peer] { return account(req, peer); });
                const std::optional<QString> who = co_await std::move(asking);
                // A lost or changed account ends the stream, and serve then closes the connection.
                if (!who || *who != me)
                    break;
                // A line starting with a colon is a comment in server-sent events, which clients
                // ignore.
                sub->queue.push_back(": keep-alive\n\n");
            }
        }
        // The reader must be done with the stream before the connection lets it go.
        sub->gone = true;
        // Cancelling makes the reader's pending read fail, so it exits and cancels reader->wake.
        beast::get_lowest_layer(stream).cancel();
        // If the reader already finished, its timer was cancelled before and waiting now would
        // never end, so the wait is skipped.
        if (!readerDone)
            co_await reader->wake.async_wait(asio::redirect_error(use_awaitable, ec));
    }

    void startPolling()
    {
        if (polling)
            return;
        polling = true;
        pollTimer.expires_after(std::chrono::milliseconds(options.pollMilliseconds));
        // An error, such as the timer's cancellation or the loop's stop, ends the chain; polling
        // is cleared so a later stream can restart it.
        pollTimer.async_wait([this](boost::system::error_code ec) {
            if (ec) {
                polling = false;
                return;
            }
            poll();
        });
    }

    // One look at the shared files for all the streams: person.dat, and the memo file of each
    // account with a stream open. What changed is read on the file thread and told to every
    // stream of the accounts concerned.
    void poll()
    {
        std::vector<QString> who;
        // Expired streams are dropped, and accounts left with none are removed; their seen entries
        // stay.
        for (auto it = subscribers.begin(); it != subscribers.end();) {
            std::erase_if(it->second, [](const auto &w) { return w.expired(); });
            if (it->second.empty()) {
                it = subscribers.erase(it);
            } else {
                who.push_back(it->first);
                ++it;
            }
        }
        // With no streams left polling stops, until the next eventStream calls startPolling.
        if (who.empty()) {
            polling = false;
            return;
        }
        asio::post(files, [this, who = std::move(who)] {
            std::map<QString, std::vector<std::string>> news;
            // A file is read when its stamp changed, and also while the stamp is new: a file written
            // again within its stamp's step keeps its stamp. Only what differs from the last event
            // counts.
            const qint64 now = kz::nowNs();
            const qint64 steady = kz::steadyNs();
            const kz::FileStamp stamp = kz::FileStamp::of(desk.personFile());
            const bool personMoved = !seen.person.unchanged(stamp);
            // person.dat is read once for every account's board.
            kz::BoardState persons;
            // The board file is loaded only when its stamp moved; a failed load leaves personRead
            // false.
            const bool personRead = personMoved && desk.loadBoard(persons);
            // pollReads counts every read attempted, failed ones included.
            if (personMoved) pollReads += 1;
            for (const QString &account : who) {
                if (personRead) {
                    // Each account's board is built from the one loaded copy of person.dat.
                    const Reply r = desk.board(account, persons);
                    // seen.board[account] creates an empty entry when missing, so an account's
                    // first board here always counts as news.
                    if (r.status == 200 && r.json != seen.board[account]) {
                        news[account].push_back(event("board", r.json));
                        seen.board[account] = r.json;
                    }
                }
                const kz::FileStamp memoStamp = kz::FileStamp::of(desk.memoFile(account));
                kz::SeenStamp &memo = seen.memos[account];
                if (!memo.unchanged(memoStamp)) {
                    const int unread = desk.unread(account);
                    pollReads += 1;
                    // A negative unread count is taken as a failed read: the stamp is reset, so
                    // the file is read again at the next look.
                    memo = unread >= 0 ? memo.afterRead(memoStamp, now, steady) : kz::SeenStamp{};
                    // The memos event goes out the first time and whenever the count differs,
                    // negative counts included.
                    if (!seen.unread.contains(account) || unread != seen.unread[account])
                        news[account].push_back(event(
                            "memos", QJsonDocument(QJsonObject{{QStringLiteral("unread"), unread}}).toJson(QJsonDocument::Compact)));
                    seen.unread[account] = unread;
                }
            }
            // A read that failed is made again at the next look.
            if (personMoved)
                seen.person = personRead ? seen.person.afterRead(stamp, now, steady) : kz::SeenStamp{};
            polls += 1;
            // Delivery happens back on the network thread; streams that ended meanwhile are
            // skipped, and cancelling wake makes each writer send at once.
            asio::post(io, [this, news = std::move(news)] {
                for (const auto &[account, events] : news) {
                    const auto it = subscribers.find(account);
                    if (it == subscribers.end())
                        continue;
                    for (const auto &w : it->second)
                        if (const auto sub = w.lock()) {
                            sub->queue.insert(sub->queue.end(), events.begin(), events.end());
                            sub->wake.cancel();
                        }
                }
                // The next poll is scheduled only after this one is delivered, so polls never
                // overlap and are spaced by the interval plus the poll's own time.
                polling = false;
                startPolling();
            });
        });
    }

    // ---- Connections ----------------------------------------------------------------------
    template <class Stream>
    awaitable<void> serve(Stream &stream, std::string socketAddress)
    {
        // Kept across requests, so bytes of a pipelined request read past the previous one are not
        // lost.
        beast::flat_buffer buffer;
        boost::system::error_code ec;
        for (bool first = true;; first = false) {
            // A fresh parser for each request, with the limits from the options.
            http::request_parser<http::string_body> parser;
            parser.header_limit(std::uint32_t(options.headerLimit));
            parser.body_limit(std::uint64_t(options.bodyLimit));
            // The first request has the read timeout; a kept-alive connection may wait idle longer.
            beast::get_lowest_layer(stream).expires_after(
                std::chrono::seconds(first ? options.readTimeoutSeconds : options.idleTimeoutSeconds));
            co_await http::async_read(stream, buffer, parser, asio::redirect_error(use_awaitable, ec));
            // After an exceeded limit the request cannot be used, so a blank HTTP/1.1 request
            // stands in for the answer and the connection closes after it.
            if (ec == http::error::body_limit || ec == http::error::header_limit) {
                Request blank;
                blank.version(11);
                Response res = ec == http::error::body_limit
                                   ? failure(blank, 413, QStringLiteral("本文が大きすぎます"))
                                   : failure(blank, 431, QStringLiteral("ヘッダーが大きすぎます"));
                res.keep_alive(false);
                beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(options.readTimeoutSeconds));
                co_await http::async_write(stream, res, asio::redirect_error(use_awaitable, ec));
                break;
            }
            if (ec)
                break;
            const Request req = parser.release();
            const Peer peer = peerOf(req, socketAddress);
            // A GET of the events route with a valid account hands the connection to the stream
            // until it ends, after which the connection is closed; without an account it gets 401
            // and may carry on.
            if (routePath(qbytes(req.target())).route == Route::Events && req.method() == http::verb::get) {
                auto asking = on(files, [this, &req, &peer] { return account(req, peer); });
                const std::optional<QString> who = co_await std::move(asking);
                if (who) {
                    co_await eventStream(stream, req, peer, *who);
                    break;
                }
                Response res = failure(req, 401, QStringLiteral("ログインしてください"));
                beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(options.readTimeoutSeconds));
                co_await http::async_write(stream, res, asio::redirect_error(use_awaitable, ec));
                if (ec || !res.keep_alive())
                    break;
                continue;
            }
            Response res = co_await handle(req, peer);
            // The body is cleared after prepare_payload, so a HEAD answer still states the GET
            // body's Content-Length.
            if (req.method() == http::verb::head)
                res.body().clear();
            beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(options.readTimeoutSeconds));
            co_await http::async_write(stream, res, asio::redirect_error(use_awaitable, ec));
            // The loop ends on a write error or when the answer closes the connection.
            if (ec || !res.keep_alive())
                break;
        }
    }

    // Owns the socket for its whole life; the counts in connections and perAddress were raised by
    // accept and are lowered here.
    awaitable<void> connection(tcp::socket socket, std::string address)
    {
        // Counted while the connection lives, however it ends.
        struct Count {
            Impl *d;
            std::string address;
            // Runs when the coroutine frame is destroyed, including when io is destroyed with the
            // connection still pending.
            ~Count()
            {
                --d->connections;
                if (--d->perAddress[address] <= 0)
                    d->perAddress.erase(address);
            }
        } count{this, address};
        boost::system::error_code ec;
        beast::tcp_stream plain(std::move(socket));
        if (!tls) {
            co_await serve(plain, address);
            // Shutdown errors are ignored; the socket closes with plain either way.
            plain.socket().shutdown(tcp::socket::shutdown_both, ec);
            co_return;
        }
        beast::ssl_stream<beast::tcp_stream> secure(std::move(plain), *tls);
        beast::get_lowest_layer(secure).expires_after(std::chrono::seconds(options.readTimeoutSeconds));
        // The handshake is limited by the read timeout; a failed handshake ends the connection
        // without any answer.
        co_await secure.async_handshake(ssl::stream_base::server, asio::redirect_error(use_awaitable, ec));
        if (ec)
            co_return;
        co_await serve(secure, address);
        // The TLS close exchange gets at most two seconds.
        beast::get_lowest_layer(secure).expires_after(std::chrono::seconds(2));
        co_await secure.async_shutdown(asio::redirect_error(use_awaitable, ec));
    }

    awaitable<void> accept()
    {
        for (;;) {
            boost::system::error_code ec;
            tcp::socket socket = co_await acceptor.async_accept(asio::redirect_error(use_awaitable, ec));
            if (ec) {
                // Aborted only when the acceptor is closed or cancelled, which ends the loop.
                if (ec == asio::error::operation_aborted)
                    co_return;
                // Out of descriptors for a moment, a connection reset before it was taken: a
                // short pause rather than a loop that spins.
                asio::steady_timer pause(io, std::chrono::milliseconds(100));
                co_await pause.async_wait(asio::redirect_error(use_awaitable, ec));
                continue;
            }
            // The peer may already be gone; the socket is then dropped at the end of the
            // iteration.
            const auto remote = socket.remote_endpoint(ec);
            if (ec)
                continue;
            const std::string address = addressText(remote.address());
            const bool proxy = std::find(trusted.begin(), trusted.end(), address) != trusted.end();
            // Trusted proxies are exempt from the per-address limit, since all their clients share
            // the proxy's address, but still count towards maxConnections. A refused socket is
            // closed without an answer.
            if (connections >= options.maxConnections || (!proxy && perAddress[address] >= options.maxPerAddress)) {
                // The lookup above may have created a zero entry, which is removed so refused
                // addresses do not pile up.
                if (perAddress[address] == 0)
                    perAddress.erase(address);
                socket.close(ec);
                continue;
            }
            ++connections;
            ++perAddress[address];
            // Counts rise before the spawn; the connection's Count lowers them however it ends.
            asio::co_spawn(io, connection(std::move(socket), address), asio::detached);
        }
    }
};

Server::Server(ServerOptions options, Accounts &accounts, WebDesk &desk)
    : d(std::make_unique<Impl>(std::move(options), accounts, desk))
{
}

// Stops the loop, then joins both pools so queued file and hash work finishes before the Impl
// members it uses are destroyed.
Server::~Server()
{
    d->io.stop();
    d->files.join();
    d->hashing.join();
}

bool Server::listen(QString &error)
{
    boost::system::error_code ec;
    // TLS is set up when either file is given, and both are required; SSLv2, SSLv3, TLS 1.0 and
    // TLS 1.1 are refused.
    if (!d->options.tlsCert.isEmpty() || !d->options.tlsKey.isEmpty()) {
        if (d->options.tlsCert.isEmpty() || d->options.tlsKey.isEmpty()) {
            error = QStringLiteral("--tls-cert と --tls-key は両方指定してください");
            return false;
        }
        d->tls.emplace(ssl::context::tls_server);
        d->tls->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                            ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::single_dh_use);
        d->tls->use_certificate_chain_file(utf8(d->options.tlsCert), ec);
        // The key is loaded only if the chain loaded, so one error message covers whichever
        // failed.
        if (!ec)
            d->tls->use_private_key_file(utf8(d->options.tlsKey), ssl::context::pem, ec);
        if (ec) {
            error = QStringLiteral("証明書か鍵を読めません: %1").arg(QString::fromStdString(ec.message()));
            return false;
        }
    }
    // The address must be a literal IP address; host names are refused.
    const auto address = asio::ip::make_address(utf8(d->options.address), ec);
    if (ec) {
        error = QStringLiteral("待ち受けるアドレスが正しくありません: %1").arg(d->options.address);
        return false;
    }
    // Port 0 lets the system choose one, which port() reports afterwards.
    const tcp::endpoint endpoint(address, d->options.port);
    d->acceptor.open(endpoint.protocol(), ec);
    if (!ec)
        d->acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec)
        d->acceptor.bind(endpoint, ec);
    if (!ec)
        d->acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        error = QStringLiteral("%1:%2 で待ち受けられません: %3")
                    .arg(d->options.address)
                    .arg(d->options.port)
                    .arg(QString::fromStdString(ec.message()));
        return false;
    }
    // The accept loop only starts running once run() is called.
    asio::co_spawn(d->io, d->accept(), asio::detached);
    return true;
}

quint16 Server::port() const
{
    boost::system::error_code ec;
    // If the endpoint cannot be read, a default endpoint gives port 0.
    return d->acceptor.local_endpoint(ec).port();
}

// Blocks the calling thread, which becomes the network thread, until the loop is stopped.
void Server::run() { d->io.run(); }

void Server::stop()
{
    // The stop is queued onto the network thread, where run then returns.
    asio::post(d->io, [this] { d->io.stop(); });
}

// Both counters are atomic, but they are loaded separately, so a pair may straddle a poll.
Server::PollCounts Server::pollCounts() const { return {d->polls.load(), d->pollReads.load()}; }

} // namespace kz::web
