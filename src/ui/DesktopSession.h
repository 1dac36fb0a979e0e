// The services of the user's desktop session that a conversion run uses:
// keeping the machine awake while a batch runs and telling the user that a
// batch ended. The desktop program installs the session-bus implementation;
// tests install recorders. Without an installed one, the run goes on
// without either service. Main thread only.
#pragma once

#include <QString>

#include <memory>

namespace reelsmith::ui {

// Held while the machine must not go to sleep; destroying it releases the
// hold.
class TSleepInhibition {
 public:
  virtual ~TSleepInhibition() = default;
};

class TDesktopSession {
 public:
  virtual ~TDesktopSession() = default;
  // Asks the login manager not to let the machine sleep while idle, with
  // `why` as the reason shown to the user; null when it cannot (no login
  // manager, or it refused).
  virtual std::unique_ptr<TSleepInhibition> InhibitSleep(const QString& why) = 0;
  // A desktop notification that a batch ended with `converted` files
  // converted and `failed` failed; nothing when no notification service
  // runs.
  virtual void NotifyBatchEnded(int converted, int failed) = 0;
};

// The installed session; one without services when none is installed.
TDesktopSession& DesktopSession();
// Installs `session` (not owned; nullptr removes it).
void SetDesktopSession(TDesktopSession* session);

}  // namespace reelsmith::ui
