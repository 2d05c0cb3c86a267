/*
 * Sends one Notify call over the session bus, after checking that the bus is connected and the
 * notification service is registered on it.
 */
#include "platform_qt/DesktopNotify.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace vantrel {

namespace {
constexpr char kService[] = "org.freedesktop.Notifications";
}  // namespace

bool NotifyDesktop(const QString& summary, const QString& body) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // A service the bus could start on demand but that is not running counts as absent.
    if (!bus.isConnected() || !bus.interface() ||
        !bus.interface()->isServiceRegistered(QString::fromLatin1(kService)).value()) {
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(kService), QStringLiteral("/org/freedesktop/Notifications"),
        QString::fromLatin1(kService), QStringLiteral("Notify"));
    // app name, id to replace (none), icon, summary, body, actions, hints,
    // time-out (the server's default)
    call << QStringLiteral("Vantrel") << 0u << QStringLiteral("vantrel") << summary << body
         << QStringList() << QVariantMap() << -1;
    // send only queues the message, so true does not mean the notification was shown.
    return bus.send(call);
}

}  // namespace vantrel
