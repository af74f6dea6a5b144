#pragma once
// The board program's command line. The board reads its desk's four files from its working
// directory: from a terminal that is the current folder; `--desk DIR` names another; and a start
// from the desktop's menu (`--own-desk`, which its .desktop entry and the Windows Start-menu entry
// give) uses a folder of the board's own in the user's data folder (%LOCALAPPDATA% on Windows),
// created at the first start. `--autostart on|off` switches starting the board at login on or
// off for this user.

#include <QString>
#include <QStringList>

#include <optional>

namespace app {

struct StartOptions {
    enum class Desk { Current, Given, Own };
    Desk desk = Desk::Current;
    QString deskDir;                 // with Desk::Given
    std::optional<bool> autostart;   // --autostart on / off
    bool help = false;
};

// Parses the arguments after the program name (Qt's own options already taken out). On a usage
// fault returns nothing and sets error.
std::optional<StartOptions> parseStartOptions(const QStringList &args, QString &error);
QString startUsage();

// The desk folder of a start from the menu: "kazamiban" in the user's data folder ($XDG_DATA_HOME,
// by default ~/.local/share; %LOCALAPPDATA% on Windows).
QString ownDeskDir();

// Makes the desk the working directory (creating the board's own desk when it is missing). A
// start without a desk in the program's own folder, which holds none of a desk's files, takes
// the own desk.
// Returns an error message in Japanese, or nothing.
QString enterDesk(const StartOptions &options);

// Starts the board in its own desk at each login, or stops that, for this user: on Windows the
// value Kazamiban of the user's Run key (kRunKey under HKEY_CURRENT_USER), elsewhere the board's
// desktop entry in the user's autostart folder ($XDG_CONFIG_HOME/autostart, by default
// ~/.config/autostart). Both name this program by its full path. Returns an error message in
// Japanese, or nothing; `done` says what was done.
QString switchAutostart(bool on, QString &done);
// The command line that starts this program in its own desk at login.
QString autostartCommand();
inline constexpr char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr char kRunValue[] = "Kazamiban";
#ifndef Q_OS_WIN
QString autostartEntryPath();
// One argument of a desktop entry's Exec line as written in the file: quoted where it holds a
// reserved character, % doubled, backslashes escaped.
QString desktopExecArgument(const QString &argument);
#endif

} // namespace app
