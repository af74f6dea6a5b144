/*
 * Shows a desktop notice and reports clicks on it. show() first tries the session bus, unless a
 * tray icon already exists, and otherwise falls back to the tray balloon. sendThroughBus sends
 * Notify asynchronously and stores the id the service returns in m_shownId. That id makes the next
 * notice replace the one still showing, and lets actionInvoked tell a click on this notice apart
 * from any other. Builds without D-Bus start the tray after the first paint.
 */
#include "ui/DesktopNotice.h"

#include "ui/Events.h"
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

#include <utility>

namespace ui {

#ifdef KAZAMIBAN_HAVE_DBUS
namespace {

// The bus name, object path and interface of the freedesktop notification service.
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

} // namespace
#endif

DesktopNotice::DesktopNotice(QObject *parent)
    : QObject(parent)
{
#ifndef KAZAMIBAN_HAVE_DBUS
    // No session bus (Windows): the tray's balloon.
    afterFirstPaint(this, [this] { startTray(); });
#endif
}

void DesktopNotice::startTray()
{
    // Makes at most one icon, and none where the desktop has no tray.
    if (m_tray || !QSystemTrayIcon::isSystemTrayAvailable()) return;
    m_tray = new QSystemTrayIcon(QApplication::windowIcon(), this);
    m_tray->setToolTip(applicationTitle());
    connect(m_tray, &QSystemTrayIcon::messageClicked, this, &DesktopNotice::clicked);
    connect(m_tray, &QSystemTrayIcon::activated, this, &DesktopNotice::clicked);
    m_tray->show();
}

void DesktopNotice::show(const QString &summary, const QString &body)
{
    // Once a tray exists the bus is not tried again; on a D-Bus build the tray starts only when
    // there is no session bus.
    if (!m_tray && sendThroughBus(summary, body)) return;
    startTray();
    if (m_tray) m_tray->showMessage(summary, body, QSystemTrayIcon::Information);
}

bool DesktopNotice::sendThroughBus(const QString &summary, const QString &body)
{
#ifdef KAZAMIBAN_HAVE_DBUS
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    // std::exchange returns the old flag, so ActionInvoked is connected only once, on the first
    // send, even when no service is running.
    if (!std::exchange(m_hearsClicks, true))
        bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                    SLOT(actionInvoked(uint, QString)));
    // No notification service running: no notice (a call would only wait for its time-out).
    if (!bus.interface() || !bus.interface()->isServiceRegistered(kService)) return true;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), kDesktopId},
                            {QStringLiteral("category"), QStringLiteral("im.received")}};
    // The Notify arguments are application name, id to replace (0 for a new notice), icon,
    // summary, body, actions as key and label pairs, hints, and a time-out of -1 for the server's
    // default.
    call << applicationTitle() << m_shownId << kDesktopId << summary << body
         << QStringList{QStringLiteral("default"), QStringLiteral("表示")} << hints << qint32(-1);
    // Asynchronous, so show() never waits on the service.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        const QDBusPendingReply<uint> reply = *w;
        // A failed call leaves the previous id in place.
        if (!reply.isError()) m_shownId = reply.value();
        w->deleteLater();
    });
    return true;
#else
    Q_UNUSED(summary)
    Q_UNUSED(body)
    return false;
#endif
}

void DesktopNotice::actionInvoked(uint id, const QString &action)
{
    // ActionInvoked reports clicks on every notice, so only the default action of the notice shown
    // last counts; id 0 means none has been shown.
    if (id == 0 || id != m_shownId || action != QLatin1String("default")) return;
    emit clicked();
}

} // namespace ui
