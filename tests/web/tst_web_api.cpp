// kazamiban-web's JSON API over a real socket on 127.0.0.1: the server runs in this process on a
// temporary shared folder and state folder; the tests speak HTTP to it and compare the bytes it
// leaves in person.dat and the memo files with what a desk writes.

#include "HttpClient.h"

#include "support/Files.h"

#include "web/Accounts.h"
#include "web/Server.h"
#include "web/WebDesk.h"

#include "board/BoardState.h"
#include "board/DataFiles.h"
#include "board/DeskPaths.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <thread>

using namespace kztest;

namespace {

const QString kPassword = QStringLiteral("pass-word-1");

// The server with its state and shared folder, serving on a thread of its own.
struct Running {
    Running(const QString &shared, const QString &state, const std::function<void(kz::web::ServerOptions &)> &tweak = {})
        : accounts(state), desk(shared, QString(), [](auto &&...) {})
    {
        kz::web::ServerOptions o;
        o.port = 0;
        o.pollMilliseconds = 50;
        if (tweak)
            tweak(o);
        server = std::make_unique<kz::web::Server>(o, accounts, desk);
        QString error;
        if (!server->listen(error))
            qFatal("listen: %s", qPrintable(error));
        port = server->port();
        thread = std::thread([this] { server->run(); });
    }
    ~Running()
    {
        server->stop();
        thread.join();
    }
    kz::web::Accounts accounts;
    kz::web::WebDesk desk;
    std::unique_ptr<kz::web::Server> server;
    std::thread thread;
    quint16 port = 0;
};

QJsonObject object(const QByteArray &body) { return QJsonDocument::fromJson(body).object(); }

} // namespace

class TestWebApi : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Running> m_server;
    QString m_hash; // kPassword's hash, made once: each costs a good part of a second

    QString shared(const QString &name = {}) const { return m_dir->filePath(QStringLiteral("share/") + name); }
    QString state() const { return m_dir->filePath(QStringLiteral("state")); }
    quint16 port() const { return m_server->port; }

    // The cookie of a fresh session of the account.
    QByteArray login(const QString &name)
    {
        const HttpReply r = request(port(), "POST", "/api/login",
                                    QJsonDocument(QJsonObject{{"name", name}, {"password", kPassword}}).toJson());
        if (r.status != 200)
            return {};
        const QByteArray cookie = r.header("set-cookie");
        return cookie.left(cookie.indexOf(';'));
    }
    Headers as(const QString &name) { return {{"Cookie", login(name)}}; }

    // Another desk sets person i's destination through the board layer.
    bool setByAnotherDesk(int i, const QString &place)
    {
        kz::BoardState s;
        s.dataFolder = shared();
        const kz::DeskPaths desk{m_dir->path()};
        if (!kz::loadPersons(s, desk))
            return false;
        s.personPlaces[size_t(i)] = place;
        return bool(kz::savePersons(s, desk, kz::PersonsChange::place(i)));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(kz::web::initCrypto());
        m_hash = kz::web::hashPassword(kPassword);
        QVERIFY(!m_hash.isEmpty());
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(shared()));
        writeBytes(shared("person.dat"), personDat({{"山田", "在席"}, {"佐藤", "会議"}, {"鈴木", "外出"}}));
        kz::web::Accounts accounts(state());
        QString error;
        for (const char *name : {"山田", "佐藤"})
            QVERIFY2(accounts.addUser(QString::fromUtf8(name), m_hash, error), qPrintable(error));
        m_server = std::make_unique<Running>(shared(), state());
    }

    void cleanup()
    {
        m_server.reset();
        m_dir.reset();
    }

    // Every refusal answers with a Japanese reason and leaves the shared files as they were.
    void refusals_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Headers>("headers");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<int>("status");
        const QByteArray move = "{\"name\":\"山田\",\"destination\":\"直帰\"}";
        QTest::newRow("no session") << QByteArray("GET") << QByteArray("/api/board") << QByteArray() << Headers{} << false << 401;
        QTest::newRow("no session, write") << QByteArray("PUT") << QByteArray("/api/persons/0/destination") << move << Headers{} << false << 401;
        QTest::newRow("cross-origin write") << QByteArray("PUT") << QByteArray("/api/persons/0/destination") << move
                                            << Headers{{"Origin", "http://evil.example"}} << true << 403;
        QTest::newRow("wrong content type") << QByteArray("PUT") << QByteArray("/api/persons/0/destination") << move
                                            << Headers{{"Content-Type", "text/plain"}} << true << 415;
        QTest::newRow("body over the limit") << QByteArray("POST") << QByteArray("/api/memos")
                                             << QByteArray("{\"to\":\"佐藤\",\"message\":\"") + QByteArray(20000, 'a') + "\"}"
                                             << Headers{} << true << 413;
        QTest::newRow("not code page 932") << QByteArray("PUT") << QByteArray("/api/persons/0/destination")
                                           << QByteArray("{\"name\":\"山田\",\"destination\":\"現地😀\"}") << Headers{} << true << 422;
        QTest::newRow("control character") << QByteArray("PUT") << QByteArray("/api/persons/0/destination")
                                           << QByteArray("{\"name\":\"山田\",\"destination\":\"a\\nb\"}") << Headers{} << true << 422;
        QTest::newRow("moved person") << QByteArray("PUT") << QByteArray("/api/persons/1/destination") << move << Headers{} << true << 409;
        QTest::newRow("index past the board") << QByteArray("PUT") << QByteArray("/api/persons/7/destination") << move << Headers{} << true << 409;
        QTest::newRow("index not a number") << QByteArray("PUT") << QByteArray("/api/persons/-1/destination") << move << Headers{} << true << 404;
        QTest::newRow("not JSON") << QByteArray("PUT") << QByteArray("/api/persons/0/destination") << QByteArray("{\"name\":") << Headers{} << true << 400;
        QTest::newRow("field of the wrong type") << QByteArray("POST") << QByteArray("/api/memos")
                                                 << QByteArray("{\"to\":\"佐藤\",\"kind\":\"1\"}") << Headers{} << true << 400;
        QTest::newRow("memo caller too long") << QByteArray("POST") << QByteArray("/api/memos")
                                              << QByteArray("{\"to\":\"佐藤\",\"caller\":\"株式会社ながいながいながいなまえ商事\"}") << Headers{} << true << 422;
        QTest::newRow("memo to nobody") << QByteArray("POST") << QByteArray("/api/memos")
                                        << QByteArray("{\"to\":\"田中\"}") << Headers{} << true << 422;
        QTest::newRow("memo to a path") << QByteArray("POST") << QByteArray("/api/memos")
                                        << QByteArray("{\"to\":\"../person\"}") << Headers{} << true << 422;
        QTest::newRow("another person's memo") << QByteArray("POST") << QByteArray("/api/memos/1/delete") << QByteArray()
                                               << Headers{} << true << 404;
        QTest::newRow("wrong method") << QByteArray("DELETE") << QByteArray("/api/board") << QByteArray() << Headers{} << true << 405;
        QTest::newRow("unknown path") << QByteArray("GET") << QByteArray("/api/../person.dat") << QByteArray() << Headers{} << true << 404;
    }
    void refusals()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, body);
        QFETCH(Headers, headers);
        QFETCH(bool, loggedIn);
        QFETCH(int, status);
        // 佐藤 has one memo; 山田 none.
        writeRecords(shared("佐藤.mem"), {1});
        const QByteArray persons = readBytes(shared("person.dat"));
        const QByteArray memos = readBytes(shared("佐藤.mem"));
        if (loggedIn)
            headers += as(QStringLiteral("山田"));
        const HttpReply r = request(port(), method, target, body, headers);
        QCOMPARE(r.status, status);
        QVERIFY(r.header("content-type").startsWith("application/json"));
        const QString error = object(r.body).value("error").toString();
        QVERIFY2(std::any_of(error.begin(), error.end(), [](QChar c) { return c.unicode() >= 0x3040; }), r.body.constData());
        QCOMPARE(readBytes(shared("person.dat")), persons);
        QCOMPARE(readBytes(shared("佐藤.mem")), memos);
        QVERIFY(!QFile::exists(shared("山田.mem")));
    }

    void loginAndLogout()
    {
        const QByteArray wrong = QJsonDocument(QJsonObject{{"name", "山田"}, {"password", "nope"}}).toJson();
        const QByteArray nobody = QJsonDocument(QJsonObject{{"name", "田中"}, {"password", kPassword}}).toJson();
        const HttpReply a = request(port(), "POST", "/api/login", wrong);
        const HttpReply b = request(port(), "POST", "/api/login", nobody);
        QCOMPARE(a.status, 401);
        QCOMPARE(b.status, 401);
        QCOMPARE(a.body, b.body); // a wrong name and a wrong password look the same
        QVERIFY(a.header("set-cookie").isEmpty());

        const HttpReply ok = request(port(), "POST", "/api/login",
                                     QJsonDocument(QJsonObject{{"name", "山田"}, {"password", kPassword}}).toJson());
        QCOMPARE(ok.status, 200);
        const QByteArray cookie = ok.header("set-cookie");
        QVERIFY(cookie.startsWith("kzsession="));
        QVERIFY(cookie.contains("HttpOnly"));
        QVERIFY(cookie.contains("SameSite=Strict"));
        QVERIFY(!cookie.contains("Secure")); // plain HTTP here: a Secure cookie would never come back
        const Headers session{{"Cookie", cookie.left(cookie.indexOf(';'))}};
        const HttpReply board = request(port(), "GET", "/api/board", {}, session);
        QCOMPARE(board.status, 200);
        const QJsonObject o = object(board.body);
        QCOMPARE(o.value("me").toString(), QStringLiteral("山田"));
        QCOMPARE(o.value("unread").toInt(), 0);
        QCOMPARE(o.value("persons").toArray().size(), 3);
        QCOMPARE(o.value("persons").toArray().at(1).toObject().value("destination").toString(), QStringLiteral("会議"));
        // The session id is kept only as a hash.
        QVERIFY(!readBytes(m_dir->filePath("state/accounts.json")).contains(cookie.mid(10, 64)));

        QCOMPARE(request(port(), "POST", "/api/logout", {}, session).status, 200);
        QCOMPARE(request(port(), "GET", "/api/board", {}, session).status, 401);
    }

    void loginSlowedAfterFailures()
    {
        const QByteArray wrong = QJsonDocument(QJsonObject{{"name", "佐藤"}, {"password", "guess"}}).toJson();
        for (int i = 0; i < 5; ++i)
            QCOMPARE(request(port(), "POST", "/api/login", wrong).status, 401);
        // Now even the right password waits.
        const HttpReply r = request(port(), "POST", "/api/login",
                                    QJsonDocument(QJsonObject{{"name", "佐藤"}, {"password", kPassword}}).toJson());
        QCOMPARE(r.status, 429);
        QVERIFY(r.header("retry-after").toInt() >= 1);
        QVERIFY(!object(r.body).value("error").toString().isEmpty());
        // Another name from the same address is not held back yet.
        QVERIFY(!login(QStringLiteral("山田")).isEmpty());
    }

    void bearerToken()
    {
        QString error;
        const auto token = m_server->accounts.addToken(QStringLiteral("佐藤"), error);
        QVERIFY2(token, qPrintable(error));
        QVERIFY(!readBytes(m_dir->filePath("state/accounts.json")).contains(token->toLatin1()));
        const HttpReply r = request(port(), "GET", "/api/board", {}, {{"Authorization", "Bearer " + token->toLatin1()}});
        QCOMPARE(r.status, 200);
        QCOMPARE(object(r.body).value("me").toString(), QStringLiteral("佐藤"));
        const HttpReply put = request(port(), "PUT", "/api/persons/1/destination", "{\"name\":\"佐藤\",\"destination\":\"在席\"}",
                                      {{"Authorization", "Bearer " + token->toLatin1()}});
        QCOMPARE(put.status, 200);
        QCOMPARE(request(port(), "GET", "/api/board", {}, {{"Authorization", "Bearer " + QByteArray(64, 'a')}}).status, 401);
    }

    // What the web writes is what a desk writes: person.dat through the board's rules, the memo
    // record field by field.
    void bytesWritten()
    {
        const Headers yamada = as(QStringLiteral("山田"));
        const HttpReply put = request(port(), "PUT", "/api/persons/0/destination",
                                      "{\"name\":\"山田\",\"destination\":\"  直帰, 18時 \\\"予定\\\"\"}", yamada);
        QCOMPARE(put.status, 200);
        QCOMPARE(object(put.body).value("persons").toArray().at(0).toObject().value("destination").toString(),
                 QStringLiteral("直帰. 18時 ＂予定＂"));
        QCOMPARE(readBytes(shared("person.dat")),
                 personDat({{"山田", "直帰. 18時 ＂予定＂"}, {"佐藤", "会議"}, {"鈴木", "外出"}}));

        const HttpReply sent = request(port(), "POST", "/api/memos",
                                       "{\"to\":\"佐藤\",\"caller\":\"ABC商事 田中様\",\"kind\":1,\"contact\":2,\"request\":1,\"message\":\"見積の件\\n折り返しください\"}",
                                       yamada);
        QCOMPARE(sent.status, 201);
        const QByteArray file = readBytes(shared("佐藤.mem"));
        QCOMPARE(file.size(), 300);
        QCOMPARE(int16At(file, 0), qint16(1));
        QCOMPARE(file.mid(2, 20), padded(sjis("佐藤"), 20));
        QVERIFY(QDate::fromString(QString::fromLatin1(file.mid(22, 12)).trimmed(), "yyyy/MM/dd").isValid());
        QCOMPARE(file.mid(44, 20), padded(sjis("山田"), 20));
        QCOMPARE(int16At(file, 64), qint16(1));
        QCOMPARE(int16At(file, 66), qint16(2));
        QCOMPARE(int16At(file, 68), qint16(1));
        QCOMPARE(file.mid(70, 30), padded(sjis("ABC商事 田中様"), 30));
        QCOMPARE(file.mid(100, 200), padded(sjis("見積の件\r\n折り返しください"), 200));

        // 佐藤 reads it, marks it done and brings it back.
        const Headers sato = as(QStringLiteral("佐藤"));
        const QJsonArray list = QJsonDocument::fromJson(request(port(), "GET", "/api/memos", {}, sato).body).array();
        QCOMPARE(list.size(), 1);
        const QJsonObject memo = list.at(0).toObject();
        QCOMPARE(memo.value("record").toInt(), 1);
        QCOMPARE(memo.value("status").toInt(), 1);
        QCOMPARE(memo.value("taker").toString(), QStringLiteral("山田"));
        QCOMPARE(memo.value("caller").toString(), QStringLiteral("ABC商事 田中様"));
        QCOMPARE(memo.value("message").toString(), QStringLiteral("見積の件\n折り返しください"));
        QCOMPARE(object(request(port(), "GET", "/api/board", {}, sato).body).value("unread").toInt(), 1);
        QCOMPARE(request(port(), "POST", "/api/memos/1/delete", {}, sato).status, 200);
        QCOMPARE(statusOf(shared("佐藤.mem"), 1), qint16(0));
        QCOMPARE(request(port(), "POST", "/api/memos/restore-all", {}, sato).status, 200);
        QCOMPARE(statusOf(shared("佐藤.mem"), 1), qint16(1));
        QCOMPARE(readBytes(shared("佐藤.mem")).mid(2), file.mid(2));
    }

    // A change by any desk reaches the open streams; the page's own reads are answered with 304
    // while the board is unchanged.
    void eventsAndETag()
    {
        const Headers yamada = as(QStringLiteral("山田"));
        EventStream stream(port(), "/api/events", yamada);
        QVERIFY(stream.waitFor("event: board"));
        QVERIFY(stream.received().startsWith("HTTP/1.1 200"));
        QVERIFY(stream.received().contains("text/event-stream"));

        QVERIFY(setByAnotherDesk(1, QStringLiteral("外出中 15時戻り")));
        QVERIFY2(stream.waitFor("外出中 15時戻り"), stream.received().constData());

        // A memo for 山田 changes the unread count.
        QCOMPARE(request(port(), "POST", "/api/memos", "{\"to\":\"山田\",\"message\":\"至急\"}", as(QStringLiteral("佐藤"))).status, 201);
        QVERIFY2(stream.waitFor("event: memos\ndata: {\"unread\":1}"), stream.received().constData());

        const HttpReply first = request(port(), "GET", "/api/board", {}, yamada);
        const QByteArray tag = first.header("etag");
        QVERIFY(!tag.isEmpty());
        const HttpReply again = request(port(), "GET", "/api/board", {}, yamada + Headers{{"If-None-Match", tag}});
        QCOMPARE(again.status, 304);
        QVERIFY(again.body.isEmpty());
    }

    // The streams' looks do not read again the files no desk changed once their stamps have settled
    // (seen unchanged for a few seconds), however new the files are; a change after that is told.
    void pollsReadOnlyWhatMayHaveChanged()
    {
        QCOMPARE(request(port(), "POST", "/api/memos", "{\"to\":\"山田\",\"message\":\"至急\"}", as(QStringLiteral("佐藤"))).status, 201);
        EventStream stream(port(), "/api/events", as(QStringLiteral("山田")));
        QVERIFY(stream.waitFor("event: board"));
        // 40 looks in a row (2 s at 50 ms) that read nothing.
        quint64 reads = ~quint64(0);
        quint64 quietSince = 0;
        const auto quiet = [&] {
            const kz::web::Server::PollCounts c = m_server->server->pollCounts();
            if (c.reads != reads) {
                reads = c.reads;
                quietSince = c.polls;
            }
            return c.polls >= quietSince + 40;
        };
        QTRY_VERIFY_WITH_TIMEOUT(quiet(), 20000);

        QVERIFY(setByAnotherDesk(0, QStringLiteral("研修")));
        QVERIFY2(stream.waitFor("研修"), stream.received().constData());
    }

    // A session outlives a restart of the server; a revoke ends it at once, and its open event
    // stream at its next quiet moment.
    void sessionsSurviveRestartUntilRevoked()
    {
        const Headers yamada = as(QStringLiteral("山田"));
        m_server = std::make_unique<Running>(shared(), state(), [](kz::web::ServerOptions &o) { o.heartbeatSeconds = 1; });
        QCOMPARE(request(port(), "GET", "/api/board", {}, yamada).status, 200);
        EventStream stream(port(), "/api/events", yamada);
        QVERIFY(stream.waitFor("event: board"));
        QVERIFY(stream.waitFor(": keep-alive"));
        QString error;
        QCOMPARE(kz::web::Accounts(state()).revokeSessions(QStringLiteral("山田"), error), 1);
        QCOMPARE(request(port(), "GET", "/api/board", {}, yamada).status, 401);
        QVERIFY(stream.waitClosed());
    }

    // One address holds only so many connections; a closed one makes room again.
    void connectionsPerAddress()
    {
        m_server = std::make_unique<Running>(shared(), state(), [](kz::web::ServerOptions &o) {
            o.maxPerAddress = 2;
            o.heartbeatSeconds = 1;
        });
        const Headers yamada = as(QStringLiteral("山田"));
        auto first = std::make_unique<EventStream>(port(), "/api/events", yamada);
        EventStream second(port(), "/api/events", yamada);
        QVERIFY(first->waitFor("event: board"));
        QVERIFY(second.waitFor("event: board"));
        QCOMPARE(request(port(), "GET", "/api/board", {}, yamada).status, 0);
        first.reset();
        // The server learns of the closed stream at its next read or heartbeat: on a loaded
        // machine that takes a few seconds. Each request holds the free place until the server
        // has seen it closed, so the answer that got in is kept rather than asked for again.
        bool admitted = false;
        QTRY_VERIFY_WITH_TIMEOUT(admitted || (admitted = request(port(), "GET", "/api/board", {}, yamada).status == 200),
                                 20000);
    }

    void securityHeaders()
    {
        const HttpReply page = request(port(), "GET", "/");
        QCOMPARE(page.status, 200);
        QVERIFY(page.header("content-type").startsWith("text/html"));
        const QByteArray csp = page.header("content-security-policy");
        QVERIFY(csp.contains("frame-ancestors 'none'"));
        QVERIFY(csp.contains("script-src 'self'"));
        QVERIFY(!csp.contains("unsafe-inline"));
        QCOMPARE(page.header("x-content-type-options"), QByteArray("nosniff"));
        QCOMPARE(page.header("referrer-policy"), QByteArray("no-referrer"));
        QCOMPARE(request(port(), "GET", "/secret.txt").status, 404);
    }

    // With a certificate and key it speaks only TLS; the cookie is then a __Host- cookie with
    // Secure, and the security headers ask browsers to keep to HTTPS.
    void tls()
    {
        const QString cert = m_dir->filePath("cert.pem");
        const QString key = m_dir->filePath("key.pem");
        QProcess openssl;
        openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                                  "/CN=127.0.0.1", "-keyout", key, "-out", cert});
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
            QSKIP("openssl cannot make a test certificate here");
        m_server = std::make_unique<Running>(shared(), state(), [&](kz::web::ServerOptions &o) {
            o.tlsCert = cert;
            o.tlsKey = key;
        });
        const QByteArray body = QJsonDocument(QJsonObject{{"name", "山田"}, {"password", kPassword}}).toJson();
        const HttpReply r = requestTls(port(), "POST", "/api/login", body);
        QCOMPARE(r.status, 200);
        QVERIFY(r.header("set-cookie").startsWith("__Host-kzsession="));
        QVERIFY(r.header("set-cookie").contains("; Secure"));
        QVERIFY(r.header("strict-transport-security").startsWith("max-age="));
        const QByteArray cookie = r.header("set-cookie").left(r.header("set-cookie").indexOf(';'));
        QCOMPARE(requestTls(port(), "GET", "/api/board", {}, {{"Cookie", cookie}}).status, 200);
        // Plain HTTP on the TLS port gets no answer.
        QCOMPARE(request(port(), "GET", "/api/board").status, 0);
    }

    // Behind a trusted proxy that speaks HTTPS to the phone, the cookie is a __Host- cookie with
    // Secure and the forwarded address is the one slowed down; from anyone else the headers are
    // ignored.
    void trustedProxy()
    {
        m_server = std::make_unique<Running>(shared(), state(), [](kz::web::ServerOptions &o) { o.trustedProxies = {"127.0.0.1"}; });
        const QByteArray body = QJsonDocument(QJsonObject{{"name", "山田"}, {"password", kPassword}}).toJson();
        const HttpReply r = request(port(), "POST", "/api/login", body,
                                    {{"X-Forwarded-Proto", "https"}, {"X-Forwarded-For", "198.51.100.7"},
                                     {"Origin", "https://127.0.0.1:" + QByteArray::number(port())}});
        QCOMPARE(r.status, 200);
        QVERIFY(r.header("set-cookie").startsWith("__Host-kzsession="));
        QVERIFY(r.header("set-cookie").contains("; Secure"));

        m_server = std::make_unique<Running>(shared(), state());
        const HttpReply plain = request(port(), "POST", "/api/login", body, {{"X-Forwarded-Proto", "https"}});
        QVERIFY(plain.header("set-cookie").startsWith("kzsession="));
    }
};

QTEST_GUILESS_MAIN(TestWebApi)
#include "tst_web_api.moc"
