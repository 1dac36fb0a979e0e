#include "ui/DesktopSession.h"

namespace reelsmith::ui {
namespace {

// A session without a login manager or notification service: nothing
// holds the machine awake and nobody is told.
class TSessionWithoutServices final : public TDesktopSession {
 public:
  std::unique_ptr<TSleepInhibition> InhibitSleep(const QString&) override { return nullptr; }
  void NotifyBatchEnded(int, int) override {}
};

TDesktopSession* g_session = nullptr;  // main thread

}  // namespace

TDesktopSession& DesktopSession() {
  static TSessionWithoutServices withoutServices;
  return g_session ? *g_session : withoutServices;
}

void SetDesktopSession(TDesktopSession* session) { g_session = session; }

}  // namespace reelsmith::ui
