/*
 * Command-line front end: runCommand parses the arguments into words and options, readies
 * libsodium and dispatches on the first word to serve, user, token or sessions. The account
 * commands each open an Accounts on the state folder and make one change, printing results on
 * standard output and messages on standard error. serve checks its options, creates the state
 * folder and builds Accounts, a WebDesk whose callback logs each web write, and a Server, then
 * blocks in run() until SIGINT or SIGTERM make the handler call stop(). Exit codes are 0 for
 * success, 1 for a failure and 2 for a usage error.
 */
#include "web/Commands.h"

#include "web/Accounts.h"
#include "web/Server.h"
#include "web/WebDesk.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

#ifdef Q_OS_UNIX
#include <termios.h>
#include <unistd.h>
#endif

namespace kz::web {

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

void say(FILE *to, const QString &line)
{
    // UTF-8 with a newline, flushed at once so lines on stdout and stderr appear as they are
    // written.
    const QByteArray l = line.toUtf8() + '\n';
    std::fwrite(l.constData(), 1, size_t(l.size()), to);
    std::fflush(to);
}
int fail(const QString &message)
{
    say(stderr, QStringLiteral("kazamiban-web: ") + message);
    return kFailed;
}

const char *const kUsageText =
    "使い方:\n"
    "  kazamiban-web serve --shared DIR [--desk DIR] [--listen ADDR:PORT] [--state DIR]\n"
    "                      [--tls-cert FILE --tls-key FILE] [--trusted-proxy ADDR]...\n"
    "                      [--max-connections N] [--max-per-address N]\n"
    "  kazamiban-web user add NAME [--shared DIR] [--state DIR]\n"
    "  kazamiban-web user remove NAME [--state DIR]\n"
    "  kazamiban-web user list [--state DIR]\n"
    "  kazamiban-web token add NAME [--state DIR]\n"
    "  kazamiban-web sessions revoke NAME [--state DIR]\n";

int usage(const QString &message)
{
    // Without a message only the usage text is printed; the exit code is 2 either way.
    if (!message.isEmpty())
        say(stderr, QStringLiteral("kazamiban-web: ") + message);
    std::fputs(kUsageText, stderr);
    return kUsage;
}

// Words and --options; an option given twice keeps every value (--trusted-proxy).
struct Args {
    QStringList words;
    QMultiMap<QString, QString> options;
    // For a repeated option QMultiMap gives the value inserted last; an absent option gives an
    // empty string.
    QString value(const QString &name) const { return options.value(name); }
};

bool parse(const QStringList &argv, Args &out, QString &error)
{
    static const QStringList kOptions = {"shared", "desk", "listen", "state", "tls-cert", "tls-key",
                                         "trusted-proxy", "max-connections", "max-per-address"};
    for (qsizetype i = 0; i < argv.size(); ++i) {
        const QString &a = argv[i];
        if (!a.startsWith(QLatin1String("--"))) {
            // Words keep their order: words[0] is the command, words[1] the verb, words[2] the
            // name.
            out.words << a;
            continue;
        }
        const QString name = a.mid(2);
        // Each listed option takes the next argument as its value, even one that itself starts
        // with "--".
        if (!kOptions.contains(name)) {
            error = QStringLiteral("知らないオプションです: %1").arg(a);
            return false;
        }
        if (i + 1 >= argv.size()) {
            error = QStringLiteral("%1 の値がありません").arg(a);
            return false;
        }
        out.options.insert(name, argv[++i]);
    }
    return true;
}

QString stateDir(const Args &args)
{
    // --state made absolute comes first, then a subfolder of $XDG_STATE_HOME, else of
    // ~/.local/state.
    if (args.options.contains(QStringLiteral("state")))
        return QDir(args.value(QStringLiteral("state"))).absolutePath();
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty())
        base = QDir::home().filePath(QStringLiteral(".local/state"));
    return QDir(base).filePath(QStringLiteral("kazamiban-web"));
}

// The password for user add: twice from a terminal without echo, else one line of standard input.
std::optional<QString> readPassword(QString &error)
{
    const auto line = []() -> std::optional<QString> {
        std::string s;
        if (!std::getline(std::cin, s))
            return std::nullopt;
        // Drops a trailing carriage return, so a password piped from a file with CRLF endings is
        // the same as one typed.
        if (!s.empty() && s.back() == '\r')
            s.pop_back();
        return QString::fromStdString(s);
    };
#ifdef Q_OS_UNIX
    // Echo is off for both prompts and restored before any return, mismatch included; prompts go
    // to stderr so stdout stays clean.
    if (isatty(STDIN_FILENO)) {
        termios old{};
        tcgetattr(STDIN_FILENO, &old);
        termios quiet = old;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
        std::fputs("パスワード: ", stderr);
        const auto first = line();
        std::fputs("\nもう一度: ", stderr);
        const auto second = line();
        std::fputs("\n", stderr);
        tcsetattr(STDIN_FILENO, TCSANOW, &old);
        // End of input on either read counts as a mismatch.
        if (!first || !second || *first != *second) {
            error = QStringLiteral("二つのパスワードが違います");
            return std::nullopt;
        }
        return first;
    }
#endif
    // Input that is not a terminal, or a build without termios, reads one line with no second
    // prompt.
    const auto once = line();
    if (!once)
        error = QStringLiteral("標準入力からパスワードを読めません");
    return once;
}

int userCommand(const Args &args)
{
    Accounts accounts(stateDir(args));
    QString error;
    const QString verb = args.words.value(1);
    const QString name = args.words.value(2);
    // list takes no name; error is tested because users() returns an empty list both for no
    // accounts and for a read failure.
    if (verb == QLatin1String("list") && args.words.size() == 2) {
        const QStringList names = accounts.users(error);
        if (!error.isEmpty())
            return fail(error);
        for (const QString &n : names)
            say(stdout, n);
        return kOk;
    }
    // add and remove need exactly user VERB NAME.
    if (args.words.size() != 3 || name.isEmpty())
        return usage(QStringLiteral("名前を一つ指定してください"));
    if (verb == QLatin1String("add")) {
        // Length is counted in UTF-16 units.
        if (name.size() > 64)
            return fail(QStringLiteral("名前が長すぎます"));
        if (args.options.contains(QStringLiteral("shared"))) {
            // A WebDesk with no desk folder and a callback that does nothing, used only to look
            // the name up; a name missing from the board draws a warning, not a refusal.
            const WebDesk desk(args.value(QStringLiteral("shared")), QString(), [](auto &&...) {});
            if (!desk.onBoard(name))
                say(stderr, QStringLiteral("kazamiban-web: 注意: 「%1」は盤 (person.dat) にいません").arg(name));
        }
        const auto password = readPassword(error);
        if (!password)
            return fail(error);
        // At least 8 UTF-16 units.
        if (password->size() < 8)
            return fail(QStringLiteral("パスワードは 8 文字以上にしてください"));
        const QString hash = hashPassword(*password);
        if (hash.isEmpty())
            return fail(QStringLiteral("パスワードのハッシュを作れません (メモリ不足)"));
        // addUser overwrites, so adding an existing name sets a new password.
        if (!accounts.addUser(name, hash, error))
            return fail(error);
        say(stderr, QStringLiteral("「%1」のアカウントを登録しました").arg(name));
        return kOk;
    }
    if (verb == QLatin1String("remove"))
        return accounts.removeUser(name, error) ? kOk : fail(error);
    return usage(QStringLiteral("知らないコマンドです: user %1").arg(verb));
}

int tokenCommand(const Args &args)
{
    // Only token add NAME; any other shape prints the plain usage.
    if (args.words.value(1) != QLatin1String("add") || args.words.size() != 3)
        return usage(QString());
    Accounts accounts(stateDir(args));
    QString error;
    const auto token = accounts.addToken(args.words[2], error);
    if (!token)
        return fail(error);
    // The token alone on stdout can be captured by a script; the notice goes to stderr.
    say(stdout, *token);
    say(stderr, QStringLiteral("このトークンは二度と表示されません。Authorization: Bearer <トークン> で使います"));
    return kOk;
}

int sessionsCommand(const Args &args)
{
    if (args.words.value(1) != QLatin1String("revoke") || args.words.size() != 3)
        return usage(QString());
    Accounts accounts(stateDir(args));
    QString error;
    const int n = accounts.revokeSessions(args.words[2], error);
    if (n < 0)
        return fail(error);
    say(stderr, QStringLiteral("「%1」のセッションを %2 件終了しました").arg(args.words[2]).arg(n));
    return kOk;
}

// Set only while run() is in progress, so a signal before listening or after run() returns does
// nothing.
Server *g_server = nullptr;
extern "C" void stopServer(int)
{
    if (g_server)
        g_server->stop();
}

int serveCommand(const Args &args)
{
    if (args.words.size() != 1)
        return usage(QString());
    const QString shared = args.value(QStringLiteral("shared"));
    if (shared.isEmpty())
        return usage(QStringLiteral("--shared で共有フォルダを指定してください"));
    if (!QFileInfo(shared).isDir())
        return fail(QStringLiteral("共有フォルダがありません: %1").arg(shared));
    ServerOptions options;
    if (const QString listen = args.value(QStringLiteral("listen")); !listen.isEmpty()) {
        // The last colon splits address from port, so "[::1]:8080" keeps its inner colons; colon
        // <= 0 refuses an empty address or a value with no colon.
        const qsizetype colon = listen.lastIndexOf(QLatin1Char(':'));
        bool ok = false;
        const uint port = listen.mid(colon + 1).toUInt(&ok);
        if (colon <= 0 || !ok || port > 65535)
            return usage(QStringLiteral("--listen は アドレス:ポート で指定してください: %1").arg(listen));
        options.address = listen.left(colon);
        // Brackets of an IPv6 literal are removed: "[::1]" becomes "::1".
        if (options.address.startsWith(QLatin1Char('[')) && options.address.endsWith(QLatin1Char(']')))
            options.address = options.address.mid(1, options.address.size() - 2);
        options.port = quint16(port);
    }
    options.tlsCert = args.value(QStringLiteral("tls-cert"));
    options.tlsKey = args.value(QStringLiteral("tls-key"));
    // Every --trusted-proxy given, not only the last.
    options.trustedProxies = args.options.values(QStringLiteral("trusted-proxy"));
    // Each limit, when given, must be a whole number of at least 1; otherwise the ServerOptions
    // default stays.
    for (const auto &[name, field] : {std::pair{QStringLiteral("max-connections"), &options.maxConnections},
                                      std::pair{QStringLiteral("max-per-address"), &options.maxPerAddress}}) {
        if (!args.options.contains(name))
            continue;
        bool ok = false;
        const int n = args.value(name).toInt(&ok);
        if (!ok || n < 1)
            return usage(QStringLiteral("--%1 は 1 以上の数で指定してください").arg(name));
        *field = n;
    }

    const QString state = stateDir(args);
    // Made here as well as in Accounts::change, so the write log below has its folder before any
    // account change.
    if (!QDir().mkpath(state))
        return fail(QStringLiteral("状態フォルダ %1 を作れません").arg(state));
    QFile::setPermissions(state, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    Accounts accounts(state);
    // Every write made through the web: time, account, what, whose; in the state folder and on
    // standard error (the service's journal).
    const QString logPath = QDir(state).filePath(QStringLiteral("web-writes.log"));
    WebDesk desk(shared, args.value(QStringLiteral("desk")),
                 [logPath](const QString &account, const QString &what, const QString &whose) {
                     // Tab-separated: local time in ISO form, account, what, whose.
                     const QString line = QStringLiteral("%1\t%2\t%3\t%4")
                                              .arg(QDateTime::currentDateTime().toString(Qt::ISODate),
                                                   account, what, whose);
                     // Reopened for each write in append mode; when it cannot be opened the line
                     // still goes to stderr.
                     QFile log(logPath);
                     if (log.open(QIODevice::Append | QIODevice::WriteOnly))
                         log.write(line.toUtf8() + '\n');
                     say(stderr, line);
                 });
    Server server(options, accounts, desk);
    QString error;
    if (!server.listen(error))
        return fail(error);
    say(stderr, QStringLiteral("kazamiban-web: http%1://%2:%3/ で待ち受けています (共有フォルダ %4)")
                    .arg(options.tlsCert.isEmpty() ? QString() : QStringLiteral("s"), options.address)
                    .arg(server.port())
                    .arg(desk.sharedDir()));
    g_server = &server;
    // Handlers are installed only after listening succeeds and g_server is set.
    std::signal(SIGINT, stopServer);
    std::signal(SIGTERM, stopServer);
#ifdef Q_OS_UNIX
    // With SIGPIPE ignored, a write to a closed connection fails with an error instead of ending
    // the process.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    server.run();
    // Cleared before server is destroyed at the end of this scope.
    g_server = nullptr;
    return kOk;
}

} // namespace

int runCommand(const QStringList &argv)
{
    Args args;
    QString error;
    if (!parse(argv, args, error))
        return usage(error);
    // Readied after parsing and before any command, since password hashing, secrets and the dummy
    // hash all use libsodium.
    if (!initCrypto())
        return fail(QStringLiteral("libsodium を初期化できません"));
    const QString command = args.words.value(0);
    if (command == QLatin1String("serve"))
        return serveCommand(args);
    if (command == QLatin1String("user"))
        return userCommand(args);
    if (command == QLatin1String("token"))
        return tokenCommand(args);
    if (command == QLatin1String("sessions"))
        return sessionsCommand(args);
    // No command prints the plain usage; an unknown one is named first.
    return usage(command.isEmpty() ? QString() : QStringLiteral("知らないコマンドです: %1").arg(command));
}

} // namespace kz::web
