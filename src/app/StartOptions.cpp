/*
 * Turns the command line into StartOptions, moves the process into the chosen desk folder, and
 * switches starting at login on or off. main parses first, then calls enterDesk before any desk
 * file is read, because the desk's files are read relative to the working directory. Every step
 * that can fail returns a Japanese message, and an empty string means it went well. On Windows the
 * login start is a value under the user's Run key; elsewhere it is a copy of the bundled desktop
 * entry in the user's autostart folder.
 */
#include "app/StartOptions.h"

#include "board/DataFiles.h"
#include "ui/DesktopNotice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>

namespace app {

std::optional<StartOptions> parseStartOptions(const QStringList &args, QString &error)
{
    StartOptions o;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // Takes an option's value from "name=value", or else from the next argument, moving i past
        // it so the loop skips it. So "--desk=/a" and "--desk /a" both give "/a". The next
        // argument is taken whatever it holds, even one that starts with "--". With no argument
        // left, it sets error and gives nothing.
        auto value = [&](const QString &name) -> std::optional<QString> {
            if (a.startsWith(name + QLatin1Char('='))) return a.mid(name.size() + 1);
            if (i + 1 < args.size()) return args[++i];
            error = QStringLiteral("%1 の後に値がありません").arg(name);
            return std::nullopt;
        };
        // A later option overrides an earlier one: "--own-desk --desk X" ends as Given. --help
        // only sets a flag, so an unknown option after it still fails the parse.
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            o.help = true;
        } else if (a == QLatin1String("--own-desk")) {
            o.desk = StartOptions::Desk::Own;
        } else if (a == QLatin1String("--desk") || a.startsWith(QLatin1String("--desk="))) {
            const std::optional<QString> dir = value(QStringLiteral("--desk"));
            if (!dir) return std::nullopt;
            if (dir->isEmpty()) {
                error = QStringLiteral("--desk のフォルダが空です");
                return std::nullopt;
            }
            o.desk = StartOptions::Desk::Given;
            o.deskDir = *dir;
        } else if (a == QLatin1String("--autostart") || a.startsWith(QLatin1String("--autostart="))) {
            const std::optional<QString> v = value(QStringLiteral("--autostart"));
            if (!v) return std::nullopt;
            if (*v != QLatin1String("on") && *v != QLatin1String("off")) {
                error = QStringLiteral("--autostart には on か off を指定して下さい");
                return std::nullopt;
            }
            o.autostart = *v == QLatin1String("on");
        } else {
            // Anything else, a bare argument included, is a usage fault.
            error = QStringLiteral("知らない指定です: %1").arg(a);
            return std::nullopt;
        }
    }
    return o;
}

QString startUsage()
{
#ifdef Q_OS_WIN
    return QStringLiteral(
        "使い方: kazamiban.exe [--desk フォルダ | --own-desk]\n"
        "        kazamiban.exe --autostart on|off\n"
        "  (指定なし)     ショートカットの「作業フォルダー」を机のフォルダとして案内板を開きます\n"
        "                 (kazamiban.exe のフォルダに机のファイルが無いときは --own-desk と同じ)\n"
        "  --desk フォルダ  そのフォルダを机のフォルダとして案内板を開きます\n"
        "  --own-desk     自分専用の机のフォルダ (%1) で開きます\n"
        "                 (スタート メニューの「風見盤」はこれで起動します)\n"
        "  --autostart on|off  Windows へのサインイン (ログオン) 時に案内板を開くかどうかを\n"
        "                 切り替えます (%2 の値 %3)\n")
        .arg(QDir::toNativeSeparators(ownDeskDir()), QString::fromLatin1(kRunKey), QString::fromLatin1(kRunValue));
#else
    return QStringLiteral(
        "使い方: kazamiban [--desk DIR | --own-desk]\n"
        "        kazamiban --autostart on|off\n"
        "  (指定なし)     今のフォルダを机のフォルダとして案内板を開きます\n"
        "  --desk DIR     DIR を机のフォルダとして案内板を開きます\n"
        "  --own-desk     案内板専用の机のフォルダ (%1) で開きます (メニューからの起動)\n"
        "  --autostart on|off  ログイン時に案内板を開くかどうかを切り替えます\n")
        .arg(ownDeskDir());
#endif
}

QString ownDeskDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/kazamiban");
}

// True only when the working directory resolves to the executable's own folder and none of the
// desk's local files are there. canonicalFilePath gives an empty string for a folder that cannot
// be resolved, which counts as false. Comparing canonical paths makes a link and its target
// compare equal.
bool startedInProgramFolder()
{
    const QString here = QFileInfo(QDir::currentPath()).canonicalFilePath();
    if (here.isEmpty() || here != QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath())
        return false;
    // These are relative names, checked in the working directory, which at this point is the
    // program folder.
    const QStringList files = kz::localFileNames();
    return std::none_of(files.begin(), files.end(), [](const QString &name) { return QFileInfo::exists(name); });
}

QString enterDesk(const StartOptions &options)
{
    QString dir;
    StartOptions::Desk desk = options.desk;
    // A program opened from its own folder (a double click in Explorer) would write its desk's
    // files beside its DLLs: it takes its own desk instead, unless that folder already is a desk.
    if (desk == StartOptions::Desk::Current && startedInProgramFolder()) desk = StartOptions::Desk::Own;
    switch (desk) {
    // Current leaves the working directory as it is.
    case StartOptions::Desk::Current: return {};
    case StartOptions::Desk::Given: dir = options.deskDir; break;
    case StartOptions::Desk::Own:
        dir = ownDeskDir();
        // Only the own desk is created; a Given folder must already exist and fails at the check
        // below.
        if (!QDir().mkpath(dir))
            return QStringLiteral("机のフォルダを作れません: %1").arg(QDir::toNativeSeparators(dir));
        break;
    }
    if (!QFileInfo(dir).isDir())
        return QStringLiteral("机のフォルダがありません: %1").arg(QDir::toNativeSeparators(dir));
    // From here on, every relative file name the board uses resolves inside the desk.
    if (!QDir::setCurrent(dir))
        return QStringLiteral("机のフォルダに入れません: %1").arg(QDir::toNativeSeparators(dir));
    return {};
}

QString autostartCommand()
{
    // applicationFilePath is absolute, so the login start does not depend on PATH.
    const QString program = QCoreApplication::applicationFilePath();
#ifdef Q_OS_WIN
    // The quotes keep a path with spaces as one program name.
    return QLatin1Char('"') + QDir::toNativeSeparators(program) + QStringLiteral("\" --own-desk");
#else
    return desktopExecArgument(program) + QStringLiteral(" --own-desk");
#endif
}

#ifdef Q_OS_WIN

QString switchAutostart(bool on, QString &done)
{
    // The user's Run key: Windows starts what it names at each sign-in, and Settings' startup
    // apps list it, where the user can switch it off as well.
    QSettings run(QStringLiteral("HKEY_CURRENT_USER\\") + QString::fromLatin1(kRunKey), QSettings::NativeFormat);
    const QString value = QString::fromLatin1(kRunValue);
    if (on)
        run.setValue(value, autostartCommand());
    else
        run.remove(value);
    // Reads the key back after sync: the write counts as done only when the value's presence
    // matches on, so a write that did not land is reported.
    run.sync();
    if (run.status() != QSettings::NoError || run.contains(value) != on)
        return QStringLiteral("サインイン時の起動の設定を書けません: HKEY_CURRENT_USER\\%1").arg(QString::fromLatin1(kRunKey));
    done = on ? QStringLiteral("サインイン時に案内板を開きます (%1)").arg(autostartCommand())
              : QStringLiteral("サインイン時には開きません");
    return {};
}

#else

// The quoting pass comes before the file-level doubling. For example, /a\b gets quoted as "/a\\b",
// and the doubling then turns each of those backslashes into two, giving four in the file. A
// newline is replaced last, so the backslash of its \n escape is not doubled.
QString desktopExecArgument(const QString &argument)
{
    // An argument with a reserved character is quoted, and within the quotes " ` $ \ take a
    // backslash; a literal % is %%; then the file's own escape doubles every backslash.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString quoted = argument;
    if (std::any_of(argument.begin(), argument.end(), [](QChar c) { return reserved.contains(c); })) {
        quoted.clear();
        for (QChar c : argument) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
                quoted += QLatin1Char('\\');
            quoted += c;
        }
        quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    }
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
}

// Named by the board's desktop id, so switching on and off address the same file.
QString autostartEntryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/autostart/") + ui::kDesktopId + QStringLiteral(".desktop");
}

QString switchAutostart(bool on, QString &done)
{
    const QString path = autostartEntryPath();
    // When there is no entry, switching off still succeeds; only a remove that fails is an error.
    if (!on) {
        if (QFile::exists(path) && !QFile::remove(path))
            return QStringLiteral("自動起動の設定を消せません: %1").arg(path);
        done = QStringLiteral("ログイン時には開きません");
        return {};
    }
    QFile entry(QStringLiteral(":/kazamiban/") + ui::kDesktopId + QStringLiteral(".desktop"));
    if (!entry.open(QIODevice::ReadOnly)) return QStringLiteral("デスクトップ項目が見つかりません");
    // The menu's entry, started at login by this very program's full path: the session's PATH
    // at login need not hold the folder the program was installed in.
    QStringList lines = QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n'));
    // TryExec gets the bare path with its backslashes doubled. Exec gets the quoted command.
    for (QString &line : lines) {
        if (line.startsWith(QLatin1String("Exec=")))
            line = QStringLiteral("Exec=") + autostartCommand();
        else if (line.startsWith(QLatin1String("TryExec=")))
            line = QStringLiteral("TryExec=")
                + QString(QCoreApplication::applicationFilePath()).replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    }
    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    // Trailing blank lines are dropped first so the added key follows the last line. The empty
    // string at the end makes the file end in a line end.
    lines << QStringLiteral("X-GNOME-Autostart-enabled=true") << QString();
    const QByteArray text = lines.join(QLatin1Char('\n')).toUtf8();
    // The result of mkpath is not checked here; a folder that cannot be made shows up when open
    // fails.
    QDir().mkpath(QFileInfo(path).path());
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves any
    // earlier entry in place.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit())
        return QStringLiteral("自動起動の設定を書けません: %1").arg(path);
    done = QStringLiteral("ログイン時に案内板を開きます (%1)").arg(path);
    return {};
}

#endif

} // namespace app
