#include "ui/DesktopNotice.h"

#include "ui/MessageBox.h"

#include <QApplication>
#ifdef KAZAMIBAN_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#endif
#include <QIcon>
#include <QSystemTrayIcon>
#include <QVariantMap>

namespace ui {

#ifdef KAZAMIBAN_HAVE_DBUS
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

} // namespace
#endif

DesktopNotice::DesktopNotice(QObject *parent)
    : QObject(parent)
{
#ifdef KAZAMIBAN_HAVE_DBUS
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                    SLOT(actionInvoked(uint, QString)));
        return;
    }
#endif
    // No session bus (Windows): the tray's balloon, where the desktop has a tray.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
    m_tray = new QSystemTrayIcon(QApplication::windowIcon(), this);
    m_tray->setToolTip(applicationTitle());
    connect(m_tray, &QSystemTrayIcon::messageClicked, this, &DesktopNotice::clicked);
    connect(m_tray, &QSystemTrayIcon::activated, this, &DesktopNotice::clicked);
    m_tray->show();
}

void DesktopNotice::show(const QString &summary, const QString &body)
{
    if (m_tray) {
        m_tray->showMessage(summary, body, QSystemTrayIcon::Information);
        return;
    }
#ifdef KAZAMIBAN_HAVE_DBUS
    QDBusConnection bus = QDBusConnection::sessionBus();
    // No notification service running: no notice (a call would only wait for its time-out).
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(kService))
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), kDesktopId},
                            {QStringLiteral("category"), QStringLiteral("im.received")}};
    call << applicationTitle() << m_shownId << kDesktopId << summary << body
         << QStringList{QStringLiteral("default"), QStringLiteral("表示")} << hints << qint32(-1);
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        const QDBusPendingReply<uint> reply = *w;
        if (!reply.isError()) m_shownId = reply.value();
        w->deleteLater();
    });
#endif
}

void DesktopNotice::actionInvoked(uint id, const QString &action)
{
    if (id == 0 || id != m_shownId || action != QLatin1String("default")) return;
    emit clicked();
}

} // namespace ui
