#include "ui/SessionBus.h"

#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QVariantMap>
#include <QtDebug>

namespace reelsmith::ui {
namespace {

constexpr char kLoginService[] = "org.freedesktop.login1";
constexpr char kLoginPath[] = "/org/freedesktop/login1";
constexpr char kLoginInterface[] = "org.freedesktop.login1.Manager";
constexpr char kNotificationService[] = "org.freedesktop.Notifications";
constexpr char kNotificationPath[] = "/org/freedesktop/Notifications";
constexpr char kNotificationInterface[] = "org.freedesktop.Notifications";

// How long the main thread may wait for the login manager. It answers at
// once when it is well; a hung one must not freeze the windows.
constexpr int kLoginManagerTimeoutMs = 3000;

// The name the login manager lists as holding the inhibition, the
// notification's sender and its icon (installed as reelsmith.svg).
constexpr char kProgramName[] = "Reelsmith";
constexpr char kIconName[] = "reelsmith";

// The hold lasts while the login manager's descriptor is open here; it is
// the only copy once the reply that carried it is gone.
class TLoginManagerInhibition final : public TSleepInhibition {
 public:
  explicit TLoginManagerInhibition(QDBusUnixFileDescriptor hold) : m_hold(std::move(hold)) {}

 private:
  const QDBusUnixFileDescriptor m_hold;  // closed when the last copy goes
};

QDBusMessage LoginManagerCall(const char* method) {
  return QDBusMessage::createMethodCall(kLoginService, kLoginPath, kLoginInterface, method);
}

// "3 files converted, 1 failed.", "1 file converted.", "No files
// converted, 2 failed."
QString BatchEndedText(int converted, int failed) {
  QString text = converted == 0 ? QString("No files converted")
                                : QString("%1 %2 converted").arg(converted).arg(converted == 1 ? "file" : "files");
  if (failed > 0) text += QString(", %1 failed").arg(failed);
  return text + '.';
}

}  // namespace

TSessionBus::TSessionBus(QDBusConnection loginBus, QDBusConnection notificationBus)
    : m_loginBus(std::move(loginBus)), m_notificationBus(std::move(notificationBus)) {}

std::unique_ptr<TSleepInhibition> TSessionBus::InhibitSleep(const QString& why) {
  QDBusMessage call = LoginManagerCall("Inhibit");
  // "block" rather than "delay": the machine stays awake for the whole
  // batch instead of merely postponing sleep for a moment.
  call << QString("sleep:idle") << QString(kProgramName) << why << QString("block");
  const QDBusReply<QDBusUnixFileDescriptor> reply = m_loginBus.call(call, QDBus::Block, kLoginManagerTimeoutMs);
  if (!reply.isValid()) {
    qWarning().noquote() << "The computer may go to sleep during the conversion:" << reply.error().message();
    return nullptr;
  }
  return std::make_unique<TLoginManagerInhibition>(reply.value());
}

void TSessionBus::NotifyBatchEnded(int converted, int failed) {
  QDBusMessage call =
      QDBusMessage::createMethodCall(kNotificationService, kNotificationPath, kNotificationInterface, "Notify");
  // The desktop entry lets the desktop group the notification with the
  // program (data/reelsmith.desktop).
  const QVariantMap hints{{"desktop-entry", QString(kIconName)}};
  const int serverDefaultExpiry = -1;
  call << QString(kProgramName) << 0u << QString(kIconName) << QString("Conversion finished")
       << BatchEndedText(converted, failed) << QStringList() << hints << serverDefaultExpiry;
  m_notificationBus.send(call);
}

bool TSessionBus::PowerOff() const {
  QDBusMessage call = LoginManagerCall("PowerOff");
  // Not interactive: the user ticked the box and left. An interactive
  // request could wait on a password prompt that nobody answers; this one
  // is decided by the policy at once (a local active session may power off
  // without a password).
  call << false;
  const QDBusMessage reply = m_loginBus.call(call, QDBus::Block, kLoginManagerTimeoutMs);
  if (reply.type() != QDBusMessage::ReplyMessage) {
    qWarning().noquote() << "Could not power off the computer:" << reply.errorMessage();
    return false;
  }
  return true;
}

}  // namespace reelsmith::ui
