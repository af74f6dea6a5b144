/*
 * Builds the paths of one desk's files and checks person names before they become memo file names.
 * Local files are joined onto the working directory, while shared files are dataFolder plus the
 * file name, mapped by hostFolder. memoNameFault runs unsafeNameReason first, then adds the
 * Windows naming rules.
 */
#include "board/DeskPaths.h"

#include <QDir>

namespace kz {

DeskPaths DeskPaths::process()
{
    // The current directory is read once, at this call, and a later change of directory does not
    // move the returned desk.
    return DeskPaths{QDir::currentPath()};
}

QString DeskPaths::localFile(const QString &name) const
{
    return QDir(workDir).filePath(name);
}

QString DeskPaths::sharedFile(const QString &dataFolder, const QString &fileName) const
{
    // A plain prefix: the folder dialog ends every folder with a backslash, and a folder typed
    // without one is used as the user wrote it.
    const QString path = hostFolder(dataFolder) + fileName;
    // A relative result is resolved against workDir rather than the process's current directory:
    // on a non-Windows host, dataFolder "share\" and "person.dat" give workDir +
    // "/share/person.dat".
    return QDir::isRelativePath(path) ? QDir(workDir).filePath(path) : path;
}

QString hostFolder(const QString &dataFolder)
{
#ifdef Q_OS_WIN
    return dataFolder;
#else
    QString host = dataFolder;
    host.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return host;
#endif
}

QString unsafeNameReason(const QString &name)
{
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return QStringLiteral("名前「%1」に「/」や「\\」があるため、伝言ファイルの名前にできません").arg(name);
    if (name.contains(QLatin1String("..")))
        return QStringLiteral("名前「%1」に「..」があるため、伝言ファイルの名前にできません").arg(name);
    // Only an ASCII letter followed by a colon counts as a drive prefix, as in "C:memo".
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).isLetter() && name.at(0).unicode() < 0x80)
        return QStringLiteral("名前「%1」がドライブ名で始まるため、伝言ファイルの名前にできません").arg(name);
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return QStringLiteral("名前に制御文字があるため、伝言ファイルの名前にできません");
    }
    return {};
}

QString memoNameFault(const QString &name)
{
    // The path-safety reasons come first, so a name with "/" gets that message rather than a
    // Windows one.
    if (QString why = unsafeNameReason(name); !why.isEmpty()) return why;
    const auto refusal = [&](const QString &why) {
        return QStringLiteral("名前「%1」は%2ため、Windows の机では伝言ファイルの名前にできません").arg(name, why);
    };
    static const QString forbidden = QStringLiteral("<>:\"|?*");
    for (const QChar c : name)
        if (forbidden.contains(c)) return refusal(QStringLiteral("「%1」を含む").arg(c));
    if (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        return refusal(QStringLiteral("末尾が「.」か空白の"));
    // Windows takes a device name before the first dot for the device, whatever follows.
    QString base = name.section(QLatin1Char('.'), 0, 0);
    while (base.endsWith(QLatin1Char(' '))) base.chop(1);
    // For "con .txt", the base is "con " and is trimmed to "con", which uppercases to "CON" and is
    // refused.
    base = base.toUpper();
    // Built once, on the first call.
    static const QStringList devices = [] {
        QStringList out{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"), QStringLiteral("NUL")};
        for (int i = 1; i <= 9; ++i) out << QStringLiteral("COM%1").arg(i) << QStringLiteral("LPT%1").arg(i);
        return out;
    }();
    if (devices.contains(base)) return refusal(QStringLiteral("Windows の装置名「%1」に当たる").arg(base));
    return {};
}

} // namespace kz
