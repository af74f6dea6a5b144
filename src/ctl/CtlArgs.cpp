/*
 * Parses kazamiban-ctl's arguments in one pass from left to right, putting each into the
 * positional words, the help flag or the named values. The pass stops at the first usage fault and
 * leaves a message for the caller. The file also holds the usage text that lists every command and
 * option.
 */
#include "ctl/CtlArgs.h"

namespace kz::ctl {

namespace {

// Options that take a value, and switches that take none (held with an empty value); the
// commands check which ones apply to them.
const QStringList kOptions = {
    QStringLiteral("desk"),    QStringLiteral("folder"),  QStringLiteral("to"),
    QStringLiteral("from"),    QStringLiteral("taker"),   QStringLiteral("kind"),
    QStringLiteral("contact"), QStringLiteral("request"), QStringLiteral("message"),
};
const QStringList kSwitches = {QStringLiteral("strict")};

} // namespace

std::optional<CtlArgs> parseArgs(const QStringList &args, QString &error)
{
    CtlArgs parsed;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        // A lone "-", anything not starting with '-', and everything after "--" is a word. So "set
        // 山田 -外出" fails as an unknown option unless "--" comes before "-外出".
        if (optionsEnded || arg == QLatin1String("-") || !arg.startsWith(QLatin1Char('-'))) {
            parsed.words << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // Help may appear anywhere and does not end the parse, so a later fault still fails it.
        if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
            parsed.help = true;
            continue;
        }
        if (!arg.startsWith(QLatin1String("--"))) {
            error = QStringLiteral("不明なオプションです: %1").arg(arg);
            return std::nullopt;
        }
        QString name = arg.mid(2);
        QString value;
        // Only the first '=' splits: "--message=a=b" gives the name message and the value "a=b",
        // and "--desk=" gives desk an empty value.
        const qsizetype eq = name.indexOf(QLatin1Char('='));
        if (eq >= 0) {
            value = name.mid(eq + 1);
            name.truncate(eq);
        }
        const bool isSwitch = kSwitches.contains(name);
        if (!kOptions.contains(name) && !isSwitch) {
            error = QStringLiteral("不明なオプションです: --%1").arg(name);
            return std::nullopt;
        }
        if (isSwitch && eq >= 0) {
            error = QStringLiteral("--%1 には値を付けません").arg(name);
            return std::nullopt;
        }
        // Without '=' the next argument is taken whatever it holds: "--message --strict" sets
        // message to "--strict".
        if (eq < 0 && !isSwitch) {
            if (i + 1 >= args.size()) {
                error = QStringLiteral("--%1 に値がありません").arg(name);
                return std::nullopt;
            }
            value = args.at(++i);
        }
        // A repeated option is refused even when both values match; a later one never overrides an
        // earlier one.
        if (parsed.values.contains(name)) {
            error = QStringLiteral("--%1 が二度指定されています").arg(name);
            return std::nullopt;
        }
        parsed.values.insert(name, value);
    }
    return parsed;
}

QString usageText()
{
    return QStringLiteral(
        "使い方: kazamiban-ctl [--desk 作業フォルダ] [--folder 共有フォルダ] コマンド ...\n"
        "\n"
        "コマンド:\n"
        "  persons                        名簿を表示します (番号<TAB>名前<TAB>行き先)\n"
        "  set 名前 行き先                 その人の行き先を書き換えます (カンマは . になります)\n"
        "  memo send --to 名前 [--from 相手] [--taker 受付者] [--kind 0-3]\n"
        "            [--contact 0-2] [--request 0-3] [--message 伝言] [--strict]\n"
        "                                 伝言メモを送ります\n"
        "  memo list 名前                  その人の伝言メモを一件一行で表示します\n"
        "  check                          机と共有フォルダのファイルを点検します\n"
        "\n"
        "  --desk    机の作業フォルダ (pathfile.dat などのある所)。既定は現在のフォルダ\n"
        "  --folder  共有フォルダ (person.dat のある所)。既定は pathfile.dat の指定\n"
        "  --kind    0 なし, 1 電話, 2 来客, 3 他\n"
        "  --contact 0 なし, 1 電話あり, 2 訪問あり\n"
        "  --request 0 なし, 1 電話を下さい, 2 再度電話します, 3 再度訪問します\n"
        "  --strict  欄の幅 (相手 30, 受付者 20, 伝言 200 バイト) を超える文は切らずに送りません\n"
        "  --        これより後はオプションとして読みません (- で始まる行き先など)\n"
        "\n"
        "終了コード: 0 成功, 1 失敗 (理由を標準エラーに表示), 2 使い方の誤り\n");
}

} // namespace kz::ctl
