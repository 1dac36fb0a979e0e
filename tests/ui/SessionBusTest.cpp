// The desktop session's services over D-Bus, against a private bus daemon
// started by each test, with stand-in login manager and notification
// services in this process. Nothing reaches the machine's own buses.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QtTest>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <mutex>
#include <vector>

#include "support/TempDir.h"
#include "support/Watchdog.h"
#include "ui/SessionBus.h"

namespace reelsmith::test {

// How a stand-in login manager answers.
enum class LoginAnswer { Accept, Refuse, Silent };

// Records the calls it gets. Lives in the services' thread; the test reads
// the records from the main thread.
class LoginManagerStandIn : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

 public:
  explicit LoginManagerStandIn(LoginAnswer answer) : m_answer(answer) {}
  ~LoginManagerStandIn() override {
    for (int fd : m_readEnds) ::close(fd);
  }

  QList<QStringList> InhibitCalls() {
    std::lock_guard hold(m_lock);
    return m_inhibitCalls;
  }
  QList<bool> PowerOffCalls() {
    std::lock_guard hold(m_lock);
    return m_powerOffCalls;
  }
  // The pipe end that sees the end of file once every copy of the hold
  // handed out by the `index`th Inhibit is closed.
  int ReadEnd(int index) {
    std::lock_guard hold(m_lock);
    return m_readEnds.at(index);
  }

 public slots:
  QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why, const QString& mode) {
    std::lock_guard hold(m_lock);
    m_inhibitCalls.append({what, who, why, mode});
    if (!Answered()) return {};
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) qFatal("pipe2 failed");
    m_readEnds.push_back(ends[0]);
    const QDBusUnixFileDescriptor handedOut(ends[1]);  // a duplicate
    ::close(ends[1]);
    return handedOut;
  }
  void PowerOff(bool interactive) {
    std::lock_guard hold(m_lock);
    m_powerOffCalls.append(interactive);
    Answered();
  }

 private:
  // False when the call gets an error or no answer at all.
  bool Answered() {
    if (m_answer == LoginAnswer::Refuse) {
      sendErrorReply(QDBusError::AccessDenied, "Access denied");
    } else if (m_answer == LoginAnswer::Silent) {
      setDelayedReply(true);  // and never reply
    }
    return m_answer == LoginAnswer::Accept;
  }

  const LoginAnswer m_answer;
  std::mutex m_lock;
  QList<QStringList> m_inhibitCalls;  // guarded by m_lock
  QList<bool> m_powerOffCalls;        // guarded by m_lock
  std::vector<int> m_readEnds;        // guarded by m_lock; owned
};

// Records each notification as app name, icon, summary, body, the hint
// "desktop-entry" and the expiry.
class NotificationsStandIn : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  enum class Answer { AtOnce, Never };
  explicit NotificationsStandIn(Answer answer) : m_answer(answer) {}

  QList<QStringList> Notifications() {
    std::lock_guard hold(m_lock);
    return m_notifications;
  }

 public slots:
  uint Notify(const QString& appName, uint, const QString& icon, const QString& summary, const QString& body,
              const QStringList&, const QVariantMap& hints, int expiry) {
    std::lock_guard hold(m_lock);
    m_notifications.append({appName, icon, summary, body, hints.value("desktop-entry").toString(),
                            QString::number(expiry)});
    if (m_answer == Answer::Never) setDelayedReply(true);
    return m_notifications.size();
  }

 private:
  const Answer m_answer;
  std::mutex m_lock;
  QList<QStringList> m_notifications;  // guarded by m_lock
};

// A bus daemon of its own with no services to start on demand, a client
// connection for the code under test and a connection that offers the
// stand-ins, whose calls are served in a thread of their own (the code
// under test waits for answers in the main thread).
class PrivateBus {
 public:
  PrivateBus() : m_name(QString("private-bus-%1").arg(++s_buses)) {}
  ~PrivateBus() {
    QDBusConnection::disconnectFromBus(m_name + "-services");
    QDBusConnection::disconnectFromBus(m_name + "-client");
    m_services.quit();
    m_services.wait();
    m_daemon.terminate();
    m_daemon.waitForFinished(5000);
  }

  // Empty, or why the bus is not there.
  QString Start() {
    const QString folder = QString::fromStdString(m_dir.path());
    QFile config(folder + "/bus.conf");
    if (!config.open(QIODevice::WriteOnly)) return "cannot write the bus configuration";
    // Any name may be owned, called and answer; no service is started on
    // demand.
    config.write(QString("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                         "<busconfig>\n"
                         "  <type>session</type>\n"
                         "  <listen>unix:path=%1/socket</listen>\n"
                         "  <auth>EXTERNAL</auth>\n"
                         "  <policy context=\"default\">\n"
                         "    <allow send_destination=\"*\"/>\n"
                         "    <allow own=\"*\"/>\n"
                         "    <allow receive_sender=\"*\"/>\n"
                         "  </policy>\n"
                         "</busconfig>\n")
                     .arg(folder)
                     .toUtf8());
    config.close();
    // The daemon ends with this process even when a watchdog ends it.
    m_daemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_daemon.start(QStandardPaths::findExecutable("dbus-daemon"),
                   {"--config-file=" + config.fileName(), "--print-address", "--nofork", "--nopidfile"});
    while (!m_daemon.canReadLine())
      if (!m_daemon.waitForReadyRead(10000)) return "dbus-daemon gave no address: " + m_daemon.errorString();
    const QString address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    m_client = QDBusConnection::connectToBus(address, m_name + "-client");
    m_serviceSide = QDBusConnection::connectToBus(address, m_name + "-services");
    if (!m_client.isConnected() || !m_serviceSide.isConnected()) return "cannot connect to " + address;
    m_services.start();
    return {};
  }

  QDBusConnection Client() const { return m_client; }

  LoginManagerStandIn& OfferLoginManager(LoginAnswer answer) {
    m_login = std::make_unique<LoginManagerStandIn>(answer);
    Offer(*m_login, "org.freedesktop.login1", "/org/freedesktop/login1");
    return *m_login;
  }
  NotificationsStandIn& OfferNotifications(NotificationsStandIn::Answer answer) {
    m_notifications = std::make_unique<NotificationsStandIn>(answer);
    Offer(*m_notifications, "org.freedesktop.Notifications", "/org/freedesktop/Notifications");
    return *m_notifications;
  }

 private:
  void Offer(QObject& standIn, const QString& service, const QString& path) {
    standIn.moveToThread(&m_services);
    if (!m_serviceSide.registerObject(path, &standIn, QDBusConnection::ExportAllSlots) ||
        !m_serviceSide.registerService(service))
      qFatal("cannot offer %s on the private bus", qPrintable(service));
  }

  static inline int s_buses = 0;
  const QString m_name;  // the prefix of this bus's connection names
  TempDir m_dir;
  QProcess m_daemon;
  QDBusConnection m_client{QString()};
  QDBusConnection m_serviceSide{QString()};
  QThread m_services;
  // The stand-ins live in m_services; they are destroyed after it ended.
  std::unique_ptr<LoginManagerStandIn> m_login;
  std::unique_ptr<NotificationsStandIn> m_notifications;
};

// True once the pipe's write end is closed everywhere (nothing is ever
// written to it).
bool SeesEndOfFile(int readEnd) {
  pollfd watched{readEnd, POLLIN, 0};
  return ::poll(&watched, 1, 0) == 1;
}

class SessionBusTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty())
      QSKIP("dbus-daemon is not installed (scripts/install-deps installs it); these tests need a private bus.");
  }

  // The login manager gets the inhibition's what, who, why and mode; the
  // machine stays awake while the inhibition lives and not after. Each
  // inhibition is a hold of its own. (The second call also makes sure that
  // the bus has let go of the first hold's copies before it is checked.)
  void SleepIsHeldWhileTheInhibitionLives() {
    Watchdog watchdog(std::chrono::seconds(30), QTest::currentTestFunction());
    PrivateBus bus;
    const QString failure = bus.Start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    LoginManagerStandIn& login = bus.OfferLoginManager(LoginAnswer::Accept);
    ui::TSessionBus session(bus.Client(), bus.Client());

    std::unique_ptr<ui::TSleepInhibition> first = session.InhibitSleep("Converting 3 files");
    std::unique_ptr<ui::TSleepInhibition> second = session.InhibitSleep("Converting 1 file");
    QVERIFY(first && second);
    const QStringList firstAsked{"sleep:idle", "Reelsmith", "Converting 3 files", "block"};
    const QStringList secondAsked{"sleep:idle", "Reelsmith", "Converting 1 file", "block"};
    QCOMPARE(login.InhibitCalls(), (QList<QStringList>{firstAsked, secondAsked}));
    second.reset();
    QTRY_VERIFY(SeesEndOfFile(login.ReadEnd(1)));
    QVERIFY(!SeesEndOfFile(login.ReadEnd(0)));
    first.reset();
    QTRY_VERIFY(SeesEndOfFile(login.ReadEnd(0)));
  }

  // Power-off goes to the login manager, asking for no password prompt.
  void PowerOffAsksTheLoginManagerWithoutAPrompt() {
    Watchdog watchdog(std::chrono::seconds(30), QTest::currentTestFunction());
    PrivateBus bus;
    const QString failure = bus.Start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    LoginManagerStandIn& login = bus.OfferLoginManager(LoginAnswer::Accept);
    const ui::TSessionBus session(bus.Client(), bus.Client());

    QVERIFY(session.PowerOff());
    QCOMPARE(login.PowerOffCalls(), QList<bool>{false});
  }

  // A login manager that refuses, does not answer or is missing, or no bus
  // at all: no hold, no power-off, a line in the log, and the program goes
  // on within a few seconds (the watchdog is shorter than the bus's default
  // timeout).
  void LoginManagerThatCannotHelpGivesNoHoldAndNoPowerOff_data() {
    QTest::addColumn<QString>("login");
    QTest::newRow("refuses") << "refuses";
    QTest::newRow("does not answer") << "silent";
    QTest::newRow("missing") << "missing";
    QTest::newRow("no bus") << "no bus";
  }
  void LoginManagerThatCannotHelpGivesNoHoldAndNoPowerOff() {
    QFETCH(QString, login);
    Watchdog watchdog(std::chrono::seconds(20), QTest::currentTestFunction());
    PrivateBus bus;
    const QString failure = bus.Start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    LoginManagerStandIn* standIn = nullptr;
    if (login == "refuses") standIn = &bus.OfferLoginManager(LoginAnswer::Refuse);
    if (login == "silent") standIn = &bus.OfferLoginManager(LoginAnswer::Silent);
    TempDir nowhere;
    const QDBusConnection client =
        login == "no bus" ? QDBusConnection::connectToBus("unix:path=" + QString::fromStdString(nowhere.File("none")),
                                                          "no-bus")
                          : bus.Client();
    ui::TSessionBus session(client, client);

    // Each failure goes to the log, for whoever looks into it later.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^The computer may go to sleep during the conversion: ."));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Could not power off the computer: ."));
    QVERIFY(!session.InhibitSleep("Converting 3 files"));
    QVERIFY(!session.PowerOff());
    if (standIn) {
      // The calls did arrive: the answer is what failed them.
      QCOMPARE(standIn->InhibitCalls().size(), 1);
      QCOMPARE(standIn->PowerOffCalls(), QList<bool>{false});
    }
    QDBusConnection::disconnectFromBus("no-bus");
  }

  // The notification names the program, its icon and desktop entry, and
  // counts the files in plain English.
  void BatchEndNotificationCountsTheFiles_data() {
    QTest::addColumn<int>("converted");
    QTest::addColumn<int>("failed");
    QTest::addColumn<QString>("body");
    QTest::newRow("some failed") << 3 << 1 << "3 files converted, 1 failed.";
    QTest::newRow("one converted") << 1 << 0 << "1 file converted.";
    QTest::newRow("all failed") << 0 << 2 << "No files converted, 2 failed.";
  }
  void BatchEndNotificationCountsTheFiles() {
    QFETCH(int, converted);
    QFETCH(int, failed);
    QFETCH(QString, body);
    Watchdog watchdog(std::chrono::seconds(30), QTest::currentTestFunction());
    PrivateBus bus;
    const QString failure = bus.Start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    NotificationsStandIn& notifications = bus.OfferNotifications(NotificationsStandIn::Answer::AtOnce);
    ui::TSessionBus session(bus.Client(), bus.Client());

    session.NotifyBatchEnded(converted, failed);
    const QStringList shown{"Reelsmith", "reelsmith", "Conversion finished", body, "reelsmith", "-1"};
    QTRY_COMPARE(notifications.Notifications(), QList<QStringList>{shown});
  }

  // The notification goes out without waiting for an answer: a service
  // that never answers holds nothing up (the watchdog is shorter than the
  // bus's default timeout), and a missing service or bus is no error.
  void NotificationNeverWaitsForTheService() {
    Watchdog watchdog(std::chrono::seconds(20), QTest::currentTestFunction());
    PrivateBus bus;
    const QString failure = bus.Start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    TempDir nowhere;
    const QDBusConnection noBus =
        QDBusConnection::connectToBus("unix:path=" + QString::fromStdString(nowhere.File("none")), "no-bus");
    ui::TSessionBus(noBus, noBus).NotifyBatchEnded(1, 0);
    QDBusConnection::disconnectFromBus("no-bus");
    ui::TSessionBus session(bus.Client(), bus.Client());
    session.NotifyBatchEnded(1, 0);

    NotificationsStandIn& notifications = bus.OfferNotifications(NotificationsStandIn::Answer::Never);
    session.NotifyBatchEnded(2, 0);
    session.NotifyBatchEnded(3, 0);
    QTRY_VERIFY(notifications.Notifications().size() >= 2);
    QCOMPARE(notifications.Notifications().back().at(3), QString("3 files converted."));
  }
};

}  // namespace reelsmith::test

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  reelsmith::test::SessionBusTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "SessionBusTest.moc"
