#pragma once
// The command line of kazamiban-ctl: which command, its words and its options, parsed by hand so
// that the rules stay visible (options anywhere, "--name VALUE" or "--name=VALUE", "--" ends them).

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace kz::ctl {

struct CtlArgs {
    QStringList words;             // the command and its positional arguments, in order
    QMap<QString, QString> values; // option name (without "--") -> value
    bool help = false;

    std::optional<QString> value(const QString &name) const
    {
        const auto it = values.constFind(name);
        return it == values.constEnd() ? std::nullopt : std::optional<QString>(*it);
    }
};

// Parses the arguments after the program name. On a usage fault returns nothing and sets error.
std::optional<CtlArgs> parseArgs(const QStringList &args, QString &error);

// The usage text printed with a usage error and by --help.
QString usageText();

} // namespace kz::ctl
