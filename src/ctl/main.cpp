// kazamiban-ctl — the board's command-line companion: reads and changes a desk's shared files
// (the list of persons and their destinations, the memo files) for scripts, other systems and
// administrators, following the same shared-folder protocol as the board.

#include "ctl/Commands.h"
#include "ctl/Console.h"
#include "ctl/CtlArgs.h"
#include "ctl/Desk.h"
#include "ctl/DeskCheck.h"

#include <QCoreApplication>

#include <functional>

namespace {

using namespace kz::ctl;

// A memo code option: absent is 0; anything but a whole number from 0 to highest is a usage fault.
bool codeOption(const CtlArgs &args, const QString &name, qint16 highest, qint16 &out,
                QString &error)
{
    const auto text = args.value(name);
    if (!text)
        return true;
    bool ok = false;
    const int value = text->toInt(&ok);
    if (!ok || value < 0 || value > highest) {
        error = QStringLiteral("--%1 は 0 から %2 の数で指定してください: %3")
                    .arg(name)
                    .arg(highest)
                    .arg(*text);
        return false;
    }
    out = qint16(value);
    return true;
}

int runCheck(Desk &desk)
{
    DeskCheck check(desk);
    check.run();
    for (const Problem &p : check.problems())
        printLine(p.text());
    if (!check.problems().isEmpty())
        return kExitFailed;
    printLine(QStringLiteral("問題は見つかりませんでした"));
    return kExitOk;
}

// What a command does once its arguments are known to be right.
using Action = std::function<int(Desk &)>;

// One command: its name, the number of words after it, the options it takes besides --desk and
// --folder, and how its arguments become an action (nothing, with error set, on a usage fault).
struct Command {
    QStringList name;
    int wordCount;
    QStringList options;
    std::function<std::optional<Action>(const QStringList &, const CtlArgs &, QString &)> prepare;
};

std::optional<Action> prepareMemoSend(const CtlArgs &args, QString &error)
{
    MemoOptions memo;
    const auto to = args.value(QStringLiteral("to"));
    if (!to) {
        error = QStringLiteral("memo send には --to 名前 が必要です");
        return std::nullopt;
    }
    memo.to = *to;
    memo.from = args.value(QStringLiteral("from")).value_or(QString());
    memo.taker = args.value(QStringLiteral("taker"));
    memo.message = args.value(QStringLiteral("message")).value_or(QString());
    memo.strict = args.value(QStringLiteral("strict")).has_value();
    if (!codeOption(args, QStringLiteral("kind"), 3, memo.kind, error)
        || !codeOption(args, QStringLiteral("contact"), 2, memo.contact, error)
        || !codeOption(args, QStringLiteral("request"), 3, memo.request, error))
        return std::nullopt;
    return [memo](Desk &d) { return runMemoSend(d, memo); };
}

const Command *findCommand(const QStringList &words)
{
    static const Command commands[] = {
        {{QStringLiteral("persons")}, 0, {},
         [](const QStringList &, const CtlArgs &, QString &) -> std::optional<Action> {
             return &runPersons;
         }},
        {{QStringLiteral("set")}, 2, {},
         [](const QStringList &w, const CtlArgs &, QString &) -> std::optional<Action> {
             return [w](Desk &d) { return runSet(d, w[0], w[1]); };
         }},
        {{QStringLiteral("memo"), QStringLiteral("send")}, 0,
         {QStringLiteral("to"), QStringLiteral("from"), QStringLiteral("taker"),
          QStringLiteral("kind"), QStringLiteral("contact"), QStringLiteral("request"),
          QStringLiteral("message"), QStringLiteral("strict")},
         [](const QStringList &, const CtlArgs &a, QString &error) {
             return prepareMemoSend(a, error);
         }},
        {{QStringLiteral("memo"), QStringLiteral("list")}, 1, {},
         [](const QStringList &w, const CtlArgs &, QString &) -> std::optional<Action> {
             return [w](Desk &d) { return runMemoList(d, w[0]); };
         }},
        {{QStringLiteral("check")}, 0, {},
         [](const QStringList &, const CtlArgs &, QString &) -> std::optional<Action> {
             return &runCheck;
         }},
    };
    for (const Command &c : commands)
        if (words.mid(0, c.name.size()) == c.name)
            return &c;
    return nullptr;
}

int dispatch(const CtlArgs &args)
{
    if (args.words.isEmpty())
        return usageError(QStringLiteral("コマンドがありません"));
    const Command *command = findCommand(args.words);
    if (!command)
        return usageError(QStringLiteral("不明なコマンドです: %1").arg(args.words.join(u' ')));
    const QString name = command->name.join(u' ');
    const QStringList words = args.words.mid(command->name.size());
    if (words.size() != command->wordCount)
        return usageError(QStringLiteral("%1 の引数の数が違います").arg(name));
    for (auto it = args.values.cbegin(); it != args.values.cend(); ++it)
        if (it.key() != QLatin1String("desk") && it.key() != QLatin1String("folder")
            && !command->options.contains(it.key()))
            return usageError(QStringLiteral("%1 に --%2 は使えません").arg(name, it.key()));

    // A usage fault is found before any file is read.
    QString error;
    const std::optional<Action> action = command->prepare(words, args, error);
    if (!action)
        return usageError(error);
    Desk desk;
    if (const kz::FileResult opened =
            openDesk(args.value(QStringLiteral("desk")), args.value(QStringLiteral("folder")), desk);
        !opened)
        return fail(opened);
    return (*action)(desk);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kazamiban-ctl"));

    QString error;
    const auto args = parseArgs(QCoreApplication::arguments().mid(1), error);
    if (!args)
        return usageError(error);
    if (args->help) {
        printLine(usageText().chopped(1)); // the text ends with its own line end
        return outputWritten() ? kExitOk : fail(QStringLiteral("標準出力に書き込めませんでした"));
    }
    const int exitCode = dispatch(*args);
    // A listing that did not reach its reader (a full disk, a closed pipe) is a failure.
    if (!outputWritten())
        return fail(QStringLiteral("標準出力に書き込めませんでした"));
    return exitCode;
}
