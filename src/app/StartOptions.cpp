#include "app/StartOptions.h"

#include "ui/DesktopNotice.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace app {

std::optional<StartOptions> parseStartOptions(const QStringList &args, QString &error)
{
    StartOptions o;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        auto value = [&](const QString &name) -> std::optional<QString> {
            if (a.startsWith(name + QLatin1Char('='))) return a.mid(name.size() + 1);
            if (i + 1 < args.size()) return args[++i];
            error = QStringLiteral("%1 の後に値がありません").arg(name);
            return std::nullopt;
        };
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
            error = QStringLiteral("知らない指定です: %1").arg(a);
            return std::nullopt;
        }
    }
    return o;
}

QString startUsage()
{
    return QStringLiteral(
        "使い方: kazamiban [--desk DIR | --own-desk]\n"
        "        kazamiban --autostart on|off\n"
        "  (指定なし)     今のフォルダを机のフォルダとして案内板を開きます\n"
        "  --desk DIR     DIR を机のフォルダとして案内板を開きます\n"
        "  --own-desk     案内板専用の机のフォルダ (%1) で開きます (メニューからの起動)\n"
        "  --autostart on|off  ログイン時に案内板を開くかどうかを切り替えます\n")
        .arg(ownDeskDir());
}

QString ownDeskDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/kazamiban");
}

QString enterDesk(const StartOptions &options)
{
    QString dir;
    switch (options.desk) {
    case StartOptions::Desk::Current: return {};
    case StartOptions::Desk::Given: dir = options.deskDir; break;
    case StartOptions::Desk::Own:
        dir = ownDeskDir();
        if (!QDir().mkpath(dir)) return QStringLiteral("机のフォルダを作れません: %1").arg(dir);
        break;
    }
    if (!QFileInfo(dir).isDir()) return QStringLiteral("机のフォルダがありません: %1").arg(dir);
    if (!QDir::setCurrent(dir)) return QStringLiteral("机のフォルダに入れません: %1").arg(dir);
    return {};
}

QString autostartEntryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/autostart/") + ui::kDesktopId + QStringLiteral(".desktop");
}

QString switchAutostart(bool on, QString &done)
{
    const QString path = autostartEntryPath();
    if (!on) {
        if (QFile::exists(path) && !QFile::remove(path))
            return QStringLiteral("自動起動の設定を消せません: %1").arg(path);
        done = QStringLiteral("ログイン時には開きません");
        return {};
    }
    QFile entry(QStringLiteral(":/kazamiban/") + ui::kDesktopId + QStringLiteral(".desktop"));
    if (!entry.open(QIODevice::ReadOnly)) return QStringLiteral("デスクトップ項目が見つかりません");
    QByteArray text = entry.readAll();
    if (!text.endsWith('\n')) text += '\n';
    text += "X-GNOME-Autostart-enabled=true\n";
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit())
        return QStringLiteral("自動起動の設定を書けません: %1").arg(path);
    done = QStringLiteral("ログイン時に案内板を開きます (%1)").arg(path);
    return {};
}

} // namespace app
