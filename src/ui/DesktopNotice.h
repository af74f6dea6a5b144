#pragma once
// A notice on the desktop, seen while the board is covered: through the freedesktop notification
// service (D-Bus org.freedesktop.Notifications) where a session bus runs, else as the system
// tray's balloon where there is a tray (Windows). Nothing shows where neither exists. A click on
// the notice is reported. The session bus is reached when the first notice is sent, and the tray's
// icon shows once the board has first been shown, so that neither holds up the start.

#include <QObject>
#include <QString>

class QSystemTrayIcon;

namespace ui {

// The name the desktop knows the board by: its .desktop entry and its icon.
inline const QString kDesktopId = QStringLiteral("io.github.kazamiban.Kazamiban");

class DesktopNotice : public QObject {
    Q_OBJECT
public:
    explicit DesktopNotice(QObject *parent = nullptr);

    // Shows the notice; a newer one replaces the one still showing.
    void show(const QString &summary, const QString &body);

signals:
    // The user clicked the notice (or its default action).
    void clicked();

private slots:
    void actionInvoked(uint id, const QString &action);

private:
    // The tray's icon, where the desktop has a tray.
    void startTray();
    // Sends the notice to the notification service; false when there is no session bus.
    bool sendThroughBus(const QString &summary, const QString &body);

    uint m_shownId = 0; // the service's id of the notice showing, 0 when none
    bool m_hearsClicks = false; // the service's reports of clicks are listened to
    QSystemTrayIcon *m_tray = nullptr;
};

} // namespace ui
