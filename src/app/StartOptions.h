#pragma once
// The board program's command line. The board reads its desk's four files from its working
// directory: from a terminal that is the current folder; `--desk DIR` names another; and a start
// from the desktop's menu (`--own-desk`, which its .desktop entry gives) uses a folder of the
// board's own in the user's data folder, created at the first start. `--autostart on|off`
// switches starting the board at login on or off for this user.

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

// The desk folder of a start from the menu: "kazamiban" in the user's XDG data folder
// ($XDG_DATA_HOME, by default ~/.local/share).
QString ownDeskDir();

// Makes the desk the working directory (creating the board's own desk when it is missing).
// Returns an error message in Japanese, or nothing.
QString enterDesk(const StartOptions &options);

// The user's autostart entry ($XDG_CONFIG_HOME/autostart, by default ~/.config/autostart): the
// board's desktop entry, which starts it in its own desk at login. Returns an error message in
// Japanese, or nothing; `done` says what was done.
QString switchAutostart(bool on, QString &done);
QString autostartEntryPath();

} // namespace app
