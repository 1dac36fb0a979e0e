// The desktop session's services over D-Bus: the login manager
// (org.freedesktop.login1) keeps the machine awake during a batch and
// powers it off at the end; the notification service
// (org.freedesktop.Notifications) tells the user that a batch ended. The
// program passes the system bus for the login manager and the session bus
// for notifications; tests pass a private bus with stand-in services.
#pragma once

#include <QDBusConnection>

#include "ui/DesktopSession.h"

namespace reelsmith::ui {

class TSessionBus final : public TDesktopSession {
 public:
  TSessionBus(QDBusConnection loginBus, QDBusConnection notificationBus);

  // Waits for the login manager's answer for a few seconds at most.
  std::unique_ptr<TSleepInhibition> InhibitSleep(const QString& why) override;
  // Sent without waiting for an answer; lost without a word when no
  // notification service runs.
  void NotifyBatchEnded(int converted, int failed) override;

  // Asks the login manager to power the machine off; true when it accepted.
  // It does not ask the user for a password: nobody may be at the machine
  // to answer. A refusal goes to the log only. Waits a few seconds at most;
  // any thread (the buses are fixed at construction, and Qt's D-Bus
  // connections may be called from any thread).
  bool PowerOff() const;

 private:
  const QDBusConnection m_loginBus;         // the login manager's bus
  const QDBusConnection m_notificationBus;  // the notification service's bus
};

}  // namespace reelsmith::ui
