// parlowen-check run in-process against its own router (loopback port 80)
// and provider (a loopback port of its own). Runs inside a private network
// namespace, so nothing it sends can leave the machine.
#include "cli/checkcommand.h"
#include "cli/desktopnotice.h"
#include "settings/laststate.h"
#include "settings/settingkeys.h"
#include "settings/staterecordlock.h"
#include "sim/fakehttpserver.h"
#include "sim/upnpgateway.h"
#include "support/privatesessionbus.h"
#include "support/secretforms.h"
#include "web/loaderror.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <optional>

#include <sys/stat.h>

using namespace parlowen;
using sim::FakeHttpServer;
using namespace parlowen::test;

namespace {
const QString RouterLogPath = QStringLiteral("/doc/syslog.htm");
const QString UpdatePath = QStringLiteral("/dyn.asp");
// Characters with a meaning of their own in URLs and INI files, so that every
// encoded form differs from the typed one.
const QString RouterPassword = QStringLiteral("p@ss w:rd/#?%");
const QString ServicePassword = QStringLiteral("s3cr&t=ü+x y");
const QByteArray Received = "The IP has been received\n";
const QByteArray NotReceived = "Error in sending IP\n";
const QDateTime Start = QDateTime(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);

QByteArray routerLogPage(const QByteArray& address = "203.0.113.7")
{
    return "<html><body><h1>System Log</h1><textarea>\nJan  1 00:00:05 pppd: WAN IP is " + address +
           "\nJan  1 00:00:06 ntp: time set\n</textarea></body></html>";
}

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};
} // namespace

class TestCli : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void aCheckEndsInTheExitCodeOfItsOutcome_data();
    void aCheckEndsInTheExitCodeOfItsOutcome();
    void runsThatLoadNothing_data();
    void runsThatLoadNothing();
    void aDryRunShowsTheUpdateAndSendsNothing();
    void passwordsStaySecretInEveryOutcome_data();
    void passwordsStaySecretInEveryOutcome();
    void aServiceUrlWithAndWithoutAQueryOfItsOwn_data();
    void aServiceUrlWithAndWithoutAQueryOfItsOwn();
    void ifChangedSendsOnlyWhatTheProviderNeeds_data();
    void ifChangedSendsOnlyWhatTheProviderNeeds();
    void twoChecksAtOnceSendEachNewAddressOnce_data();
    void twoChecksAtOnceSendEachNewAddressOnce();
    void anAcceptanceThatCannotBeRememberedStillCounts();
    void pageTextIsExactlyWhatTheCheckReads_data();
    void pageTextIsExactlyWhatTheCheckReads();
    void theTimerTellsTheDesktopOncePerRunOfFailures_data();
    void theTimerTellsTheDesktopOncePerRunOfFailures();

private:
    Run runCommand(QStringList arguments, const QDateTime& now = Start);
    void writeSettings(int setting = -1, const QString& value = {}, const QString& routerLine = {});
    void makeFilesNotToRead();
    QString settingsPath() const { return m_dir->filePath("Settings.ini"); }
    int updates() const { return m_provider ? int(m_provider->requests().size()) : 0; }
    void expectInErr(const Run& run, const QString& text) const
    {
        QVERIFY2(QString::fromUtf8(run.err).contains(text), run.err.constData());
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeHttpServer> m_router;
    std::unique_ptr<FakeHttpServer> m_provider;
    QString m_routerPassword;
    QString m_servicePassword;
    QByteArray m_settingsBytes;
    QList<Run> m_runs;
    // Where --notify would tell the desktop: by default no bus at all.
    QString m_busAddress;
    // The UPnP helper the command runs: one that is not there, unless a test
    // asks the simulated gateway; every search takes its 2 s.
    QString m_upnpHelper;
    QString m_runtimeFolder;
    BrowserLimits m_limits;
    std::unique_ptr<PrivateSessionBus> m_bus;
    std::unique_ptr<FakeNotifications> m_notifications;
};

void TestCli::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_router = std::make_unique<FakeHttpServer>();
    QVERIFY2(m_router->listen(80),
             "cannot serve on loopback port 80: run inside a private network namespace");
    m_router->setRoute(RouterLogPath, {.body = routerLogPage()});
    m_routerPassword = RouterPassword;
    m_servicePassword = ServicePassword;
    m_router->requireAuth(RouterLogPath, FakeHttpServer::Auth::Basic, "admin", RouterPassword);
    m_provider = std::make_unique<FakeHttpServer>();
    QVERIFY(m_provider->listen());
    m_provider->setRoute(UpdatePath, {.contentType = "text/plain", .body = "good: updated successfully"});
    m_runs.clear();
    m_limits = {};
    m_busAddress.clear();
    m_upnpHelper = m_dir->filePath("no-upnp-helper");
    m_runtimeFolder = m_dir->filePath("run");
    QVERIFY(QDir(m_dir->path()).mkdir("run"));
    QVERIFY(QFile::setPermissions(m_dir->filePath("run"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    writeSettings();
}

// What holds for every run: no password in any output, in any form, and the
// settings file exactly as the test wrote it.
void TestCli::cleanup()
{
    QStringList outputs;
    for (const Run& run : std::as_const(m_runs))
        outputs << QString::fromUtf8(run.out + run.err);
    if (m_notifications) {
        for (const ReceivedNotice& notice : m_notifications->received())
            outputs << notice.appName + '\n' + notice.summary + '\n' + notice.body;
    }
    for (const QString& output : std::as_const(outputs)) {
        const QString leak = leakIn(output, m_routerPassword, m_servicePassword);
        QVERIFY2(leak.isEmpty(), qPrintable("output shows " + leak + ":\n" + output));
    }
    QFile settings(settingsPath());
    if (settings.open(QIODevice::ReadOnly))
        QCOMPARE(settings.readAll(), m_settingsBytes);
    m_notifications.reset();
    m_bus.reset();
    m_provider.reset();
    m_router.reset();
    m_dir.reset();
}

Run TestCli::runCommand(QStringList arguments, const QDateTime& now)
{
    const bool pageText = !arguments.filter(QRegularExpression("^--page-text")).isEmpty();
    if (!arguments.contains("--settings") && !pageText)
        arguments << "--settings" << settingsPath();
    arguments.prepend("parlowen-check");
    Run run;
    QTextStream out(&run.out);
    QTextStream err(&run.err);
    // Never the bus or the runtime folder of whoever runs the tests.
    run.exitCode = cli::run(
        arguments, out, err,
        {[now] { return now; }, m_limits, m_busAddress, m_runtimeFolder, PARLOWEN_NOTICE_MODULE, m_upnpHelper});
    m_runs << run;
    return run;
}

// The settings for the test router and provider, one of them (a Setting) replaced.
void TestCli::writeSettings(int setting, const QString& value, const QString& routerLine)
{
    QStringList values{m_routerPassword, "127.0.0.1",       m_provider->url(UpdatePath),
                       "alice",          m_servicePassword, "home.example.net"};
    if (setting >= 0)
        values[setting] = value;
    m_settingsBytes =
        QStringLiteral("[Router settings]\r\nPassword=%1\r\nIP=%2\r\n%7"
                       "[DNS settings]\r\nService URL=%3\r\nUser=%4\r\nPassword=%5\r\nHost=%6\r\n")
            .arg(values[0], values[1], values[2], values[3], values[4], values[5],
                 routerLine.isEmpty() ? QString() : routerLine + "\r\n")
            .toUtf8();
    QFile file(settingsPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(m_settingsBytes), m_settingsBytes.size());
}

// In the test's folder, what no run may read a byte of, nor wait on: a pipe
// nobody writes to, and, sparse so that they cost nothing, files just past
// the largest settings or state file and saved page that are read.
void TestCli::makeFilesNotToRead()
{
    QCOMPARE(::mkfifo(QFile::encodeName(m_dir->filePath("pipe")).constData(), 0600), 0);
    for (const auto& [name, size] :
         {std::pair("huge.ini", (1 << 20) + 1), std::pair("huge.state", (1 << 20) + 1),
          std::pair("huge.htm", (32 << 20) + 1)}) {
        QFile file(m_dir->filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("[Router settings]\nIP=127.0.0.1\n<p>WAN IP is 203.0.113.9\n") > 0);
        QVERIFY(file.resize(size));
    }
}

void TestCli::aCheckEndsInTheExitCodeOfItsOutcome_data()
{
    QTest::addColumn<int>("router"); // 0: nothing listens; 401: expects another password
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<int>("provider"); // 0: nothing listens
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("step");
    // The router's UPnP service: the address it gives (none: no gateway),
    // and what turns it off (an option, or a line for [Router settings]).
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("settingsLine");
    const auto row = [](const char* name, int router, const QByteArray& page, int provider,
                        const QByteArray& answer, int exitCode, const QString& step,
                        const QString& gateway = {}, const QStringList& arguments = {},
                        const QString& settingsLine = {}) {
        QTest::newRow(name) << router << page << provider << answer << exitCode << step << gateway
                            << arguments << settingsLine;
    };
    const QByteArray log = routerLogPage();
    const QByteArray good = "good: updated successfully";
    const QString refused = toString(LoadError::ConnectionRefused, LoadPeer::Provider);
    const QString routerRefused = toString(LoadError::ConnectionRefused, LoadPeer::Router);
    row("the success phrase means accepted", 200, log, 200, good, 0, "Answer: HTTP 200");
    row("an answer without the phrase is shown, the password it echoes masked", 200, log, 200,
        "badauth for " + QUrl::toPercentEncoding(ServicePassword), 1, "\"badauth for ***\"");
    row("dyndns2 good with the address is accepted", 200, log, 200, "good 203.0.113.7", 0, "HTTP 200");
    row("dyndns2 nochg is accepted", 200, log, 200, "nochg 203.0.113.7", 0, "HTTP 200");
    row("badauth is refused and named", 200, log, 200, "badauth", 1,
        "Reason: The provider refused the update: badauth (wrong user name or password)");
    row("911 is refused and named", 200, log, 200, "911", 1, "refused the update: 911 (the provider has");
    row("goodbye is no acceptance", 200, log, 200, "goodbye", 1, "\"goodbye\"");
    row("not good is no acceptance", 200, log, 200, "not good", 1, "\"not good\"");
    row("a server error is not accepted", 200, log, 500, "Internal error", 1, "HTTP 500");
    row("a provider that is not listening gets nothing and says why", 200, log, 0, {}, 1, refused);
    row("a private address is sent with a warning", 200, routerLogPage("192.168.1.20"), 200, good, 0,
        "Warning: 192.168.1.20 is a private address");
    row("text that is no address is not sent", 200, routerLogPage("pending"), 200, good, 2,
        "the router's log gave \"pending\", which is not an IP address, so nothing was sent");
    row("a wrong router password is named as such", 401, log, 200, good, 2,
        "refused the password (HTTP 401)");
    row("a router that is not listening", 0, {}, 200, good, 2, routerRefused);
    row("a router without the log page", 404, "Not found", 200, good, 2, "the page was not found");
    row("a page without the marker", 200, "<p>WAN IP: 203.0.113.7</p><p>more</p>", 200, good, 2,
        "no \"WAN IP is \" line");
    row("a marker on the last line, with no line break to end the address", 200,
        "<p>log</p><p>WAN IP is 203.0.113.7</p>", 200, good, 2, "no line break ends it");
    const QByteArray noLine = "<p>WAN IP: 203.0.113.7</p><p>more</p>";
    row("a page without the marker: the router's UPnP service gives the address", 200, noLine, 200, good, 0,
        "UPnP: WAN address \"198.51.100.20\"", "198.51.100.20");
    row("--no-upnp gives up instead", 200, noLine, 200, good, 2, "no \"WAN IP is \" line", "198.51.100.20",
        {"--no-upnp"});
    row("so does UPnP=no in the settings", 200, noLine, 200, good, 2, "no \"WAN IP is \" line",
        "198.51.100.20", {}, "UPnP=no");
}

void TestCli::aCheckEndsInTheExitCodeOfItsOutcome()
{
    QFETCH(int, router);
    QFETCH(QByteArray, page);
    QFETCH(int, provider);
    QFETCH(QByteArray, answer);
    QFETCH(int, exitCode);
    QFETCH(QString, step);
    QFETCH(QString, gateway);
    QFETCH(QStringList, arguments);
    QFETCH(QString, settingsLine);
    std::optional<sim::UpnpGateway> upnp;
    m_upnpHelper = PARLOWEN_UPNP_HELPER;
    if (!gateway.isEmpty()) {
        upnp.emplace(sim::UpnpBehaviour::Address, gateway);
        QVERIFY2(upnp->start(), qPrintable(upnp->errorString()));
    }
    if (!settingsLine.isEmpty())
        writeSettings(-1, {}, settingsLine);
    makeFilesNotToRead();
    arguments.replaceInStrings("{dir}", m_dir->path());
    if (router == 0)
        m_router.reset();
    else if (router == 401)
        m_router->requireAuth(RouterLogPath, FakeHttpServer::Auth::Basic, "admin", "another");
    else
        m_router->setRoute(RouterLogPath, {.status = router, .body = page});
    if (provider == 0)
        m_provider.reset(); // its port stays in the settings with nothing behind it
    else
        m_provider->setRoute(UpdatePath, {.status = provider, .body = answer});

    const Run run = runCommand(arguments);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.out, exitCode == cli::ExitNoAddress ? QByteArray() : exitCode == 0 ? Received : NotReceived);
    expectInErr(run, step);
    // Turned off, UPnP is not even searched for.
    if (upnp && (!arguments.isEmpty() || !settingsLine.isEmpty()))
        QCOMPARE(upnp->searchCount(), 0);
    // The page's address is a documentation one, itself warned about as not
    // public; the other warnings appear only where a row expects them.
    QCOMPARE(run.err.contains("is a private address"), step.startsWith("Warning:"));
    QVERIFY2(!run.err.contains("Warning: Warning"), run.err.constData());
    QCOMPARE(updates(), exitCode == cli::ExitNoAddress || provider == 0 ? 0 : 1);
    if (updates() == 0)
        return;
    // The provider got each value exactly as saved, the password included,
    // and the address as the router, its log or its UPnP service, wrote it.
    const QUrlQuery query = m_provider->requests().constFirst().query;
    QCOMPARE(query.queryItemValue("username", QUrl::FullyDecoded), QStringLiteral("alice"));
    QCOMPARE(query.queryItemValue("password", QUrl::FullyDecoded), ServicePassword);
    QCOMPARE(query.queryItemValue("hostname", QUrl::FullyDecoded), QStringLiteral("home.example.net"));
    const QString myip = query.queryItemValue("myip", QUrl::FullyDecoded);
    QVERIFY(gateway.isEmpty() ? page.contains("WAN IP is " + myip.toUtf8() + '\n') : myip == gateway);
}

void TestCli::runsThatLoadNothing_data()
{
    QTest::addColumn<QStringList>("arguments"); // "{dir}" stands for the test's folder
    QTest::addColumn<int>("setting");           // replaced by "value", or -1
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("shown"); // on stdout for exit code 0, else on stderr
    const auto row = [](const char* name, const QStringList& arguments, int setting, const QString& value,
                        const QString& shown, int exitCode = cli::ExitBadUsage) {
        QTest::newRow(name) << arguments << setting << value << exitCode << shown;
    };
    const int address = int(Setting::RouterAddress);
    const int service = int(Setting::ServiceUrl);
    row("--version names the program and its version", {"--version"}, -1, "",
        "parlowen-check " PARLOWEN_VERSION "\n", 0);
    row("--help lists the options", {"--help"}, -1, "", "--if-changed", 0);
    row("--help-all shows the exit codes too", {"--help-all"}, -1, "", "2  the router's page", 0);
    row("a missing settings file", {"--settings", "{dir}/x.ini"}, -1, "", "no settings file at");
    row("an empty router address", {}, address, "", "router address");
    row("a router address with a port of its own", {}, address, "127.0.0.1:8080",
        "does not make a web address");
    row("a router address with a path that climbs out, a query and a fragment", {}, address,
        "127.0.0.1/../../x?y#z", "does not make a web address");
    row("a router address with the provider's port and path", {}, address, "127.0.0.1:8080/dyn.asp?",
        "does not make a web address");
    row("a router address with user-info", {}, address, "x@127.0.0.1", "does not make a web address");
    row("a router address with a space", {}, address, "127.0.0.1 x", "does not make a web address");
    row("a service URL with a fragment", {}, service, "http://127.0.0.1/dyn.asp#top", "holds a \"#\"");
    row("a service URL of only spaces", {}, service, "   ", "is empty");
    row("a service URL that is not a web address", {}, service, "ftp://127.0.0.1/d",
        "not an http:// or https://");
    row("an empty host name", {}, int(Setting::Host), "", "host name");
    // No provider can answer under a name kept for examples: refused before the router is asked.
    row("the example service URL", {}, service, "http://ddns.example.net/dyn.asp",
        "is under a name kept for examples");
    row("a service URL under .test", {}, service, "https://dyn.provider.test/u", "give your provider's update URL");
    row("a service URL under example.com in capitals, with a final dot", {}, service, "http://EXAMPLE.com./u",
        "is under a name kept for examples");
    row("a settings file that holds NUL bytes", {}, int(Setting::UserName), QString::fromUtf8("a\0b", 3),
        "cannot be read: It holds NUL bytes");
    row("-v names the program and its version, as the window's does", {"-v"}, -1, "",
        "parlowen-check " PARLOWEN_VERSION "\n", 0);
    // Each usage error is one line and where to look, never the whole help.
    const QString help = " parlowen-check --help lists the options.\n";
    row("an unknown option", {"--bogus"}, -1, "", "parlowen-check: unknown option --bogus." + help);
    row("a mistyped option, and the one meant", {"--if-chaged"}, -1, "",
        "parlowen-check: unknown option --if-chaged; did you mean --if-changed?" + help);
    row("a mistyped option with one dash and a value", {"-dryrun=1"}, -1, "",
        "parlowen-check: unknown option -dryrun; did you mean --dry-run?" + help);
    row("an option without its value", {"--settings"}, -1, "",
        "parlowen-check: --settings needs a FILE after it." + help);
    row("a value for an option that takes none", {"--dry-run=yes"}, -1, "",
        "parlowen-check: --dry-run takes no value." + help);
    row("a stray argument", {"now"}, -1, "",
        "parlowen-check: unexpected argument \"now\": only --page-text takes a SOURCE." + help);
    row("a state file without --if-changed", {"--state", "{dir}/s"}, -1, "",
        "parlowen-check: --state is only used with --if-changed." + help);
    row("the settings file as the state file", {"--if-changed", "--state", "{dir}/Settings.ini"}, -1, "",
        "parlowen-check: --if-changed: the state file must be a file other than the settings file");
    const QStringList routerPageText{"--page-text", "--settings", "{dir}/Settings.ini"};
    row("--page-text refuses the router address the check refuses", routerPageText, address,
        "127.0.0.1:8080/dyn.asp?", "does not make a web address");
    row("--page-text with no settings file", {"--page-text", "--settings", "{dir}/x.ini"}, -1, "",
        "no settings file at");
    row("--page-text SOURCE reads no settings",
        {"--page-text", "{dir}/Settings.ini", "--settings", "{dir}/s"}, -1, "",
        "leave out either SOURCE or --settings");
    row("--page-text shows one SOURCE", {"--page-text", "{dir}/a", "{dir}/b"}, -1, "", "one SOURCE too many");
    row("--page-text= with nothing after it", {"--page-text="}, -1, "", "empty SOURCE");
    row("--page-text runs no check to tell the desktop of", {"--page-text", "--notify"}, -1, "",
        "parlowen-check: --page-text shows a page and runs no check; it takes no other option than "
        "--settings." + help);
    // Refused by what they are, before a byte is read or a writer waited for.
    const QString notAFile = "It is a pipe, a device or a socket, not an ordinary file.";
    row("a pipe nobody writes to as the settings file", {"--settings", "{dir}/pipe"}, -1, "", notAFile);
    row("an endless device as the settings file", {"--settings", "/dev/zero"}, -1, "", notAFile);
    row("a settings file larger than any, left unread", {"--settings", "{dir}/huge.ini"}, -1, "",
        "none of it was read: check that it is the right file. (it holds 1,048,577 bytes, more than the 1 "
        "MiB read here)");
    row("a state file larger than any this program writes, left unread",
        {"--if-changed", "--state", "{dir}/huge.state"}, -1, "", "(it holds 1,048,577 bytes, more than the 1 MiB read here)\nIf it is the state file, remove it");
    row("--page-text of a pipe nobody writes to", {"--page-text", "{dir}/pipe"}, -1, "", notAFile);
    row("--page-text of an endless device", {"--page-text", "/dev/zero"}, -1, "", notAFile);
    row("--page-text of a page larger than a loaded one may be, left unread",
        {"--page-text", "{dir}/huge.htm"}, -1, "",
        "(it holds 33,554,433 bytes, more than the 32 MiB read here)");
    row("--page-text of no file", {"--page-text", "{dir}/absent.htm"}, -1, "", "there is no such file.");
}

void TestCli::runsThatLoadNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, setting);
    QFETCH(QString, value);
    QFETCH(int, exitCode);
    QFETCH(QString, shown);
    if (setting >= 0)
        writeSettings(setting, value);
    makeFilesNotToRead();
    arguments.replaceInStrings("{dir}", m_dir->path());

    const Run run = runCommand(arguments);
    QCOMPARE(run.exitCode, exitCode);
    const QByteArray& where = exitCode == 0 ? run.out : run.err;
    QVERIFY2(where.contains(shown.toUtf8()), where.constData());
    if (exitCode != 0) {
        QCOMPARE(run.out, QByteArray());
        QVERIFY2(!run.err.contains("Options:"), run.err.constData());
    }
    QVERIFY(m_router->requests().isEmpty());
    QCOMPARE(updates(), 0);
}

void TestCli::aDryRunShowsTheUpdateAndSendsNothing()
{
    // A token in the service URL's own query is a secret too.
    writeSettings(int(Setting::ServiceUrl), m_provider->url(UpdatePath) + "?token=abc");
    const Run run = runCommand({"--dry-run"});
    QCOMPARE(run.exitCode, int(cli::ExitAccepted));
    QCOMPARE(run.out, (m_provider->url(UpdatePath) +
                       "?token=***&username=alice&password=***&hostname=home.example.net&myip=203.0.113.7\n")
                          .toUtf8());
    expectInErr(run, "http://admin:***@127.0.0.1:80/doc/syslog.htm");
    QVERIFY(!m_router->requests().isEmpty());
    QCOMPARE(updates(), 0);
}

void TestCli::ifChangedSendsOnlyWhatTheProviderNeeds_data()
{
    QTest::addColumn<QByteArray>("firstAnswer");
    QTest::addColumn<QByteArray>("secondAddress");
    QTest::addColumn<QString>("secondHost");
    QTest::addColumn<qint64>("later"); // seconds after the first run
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QString>("step"); // the second run's word on the last update
    QTest::addColumn<bool>("held");    // another check holds the record all through the second run
    const auto row = [](const char* name, const QByteArray& firstAnswer, const QByteArray& secondAddress,
                        const QString& secondHost, qint64 later, bool sent, const QString& step,
                        bool held = false) {
        QTest::newRow(name) << firstAnswer << secondAddress << secondHost << later << sent << step << held;
    };
    const QByteArray ok = "updated successfully";
    const QByteArray same = "203.0.113.7";
    const QString host = "home.example.net";
    const qint64 day = 86400;
    row("the same address 24 days later is not sent", ok, same, host, 24 * day, false,
        "nothing sent until 2024-03-26T12:00:00Z");
    row("the same address 26 days later is sent so the name is kept", ok, same, host, 26 * day, true,
        "26 days ago; sending again");
    row("a changed address is sent at once", ok, "203.0.113.8", host, 60, true,
        "\"203.0.113.7\" was accepted at 2024-03-01T12:00:00Z; the address has changed; sending");
    row("the same address for another host is sent", ok, same, "other.example.net", 60, true,
        "made with another service URL, user name or host; sending");
    row("an update the provider refused is not remembered", "badauth", same, host, 60, true,
        "none remembered; sending");
    row("a clock set back before the last update sends again, and records the date anew", ok, same, host,
        -60, true,
        "the record's date, 2024-03-01T12:00:00Z, lies in the future: the clock was changed or the file "
        "edited; sending");
    row("a record dated years ahead says nothing of when it was sent", ok, same, host, -1000 * day, true,
        "lies in the future");
    // As long as the whole update may take, and more: then it gives up
    // rather than send what the other may be sending.
    row("a record another check holds too long is waited for, then nothing is sent", ok, "203.0.113.8", host,
        60, false, "another check has held the state file", true);
}

void TestCli::ifChangedSendsOnlyWhatTheProviderNeeds()
{
    QFETCH(QByteArray, firstAnswer);
    QFETCH(QByteArray, secondAddress);
    QFETCH(QString, secondHost);
    QFETCH(qint64, later);
    QFETCH(bool, sent);
    QFETCH(bool, held);
    m_provider->setRoute(UpdatePath, {.body = firstAnswer});
    runCommand({"--if-changed"});
    QCOMPARE(updates(), 1);
    // Only the owner may read where their host points; no secret is kept there.
    const QString statePath = m_dir->filePath("parlowen-check.state");
    QFile state(statePath);
    if (state.open(QIODevice::ReadOnly)) {
        QCOMPARE(state.permissions() & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
        const QString content = QString::fromUtf8(state.readAll());
        const QStringList secrets = leakedForms(RouterPassword, "admin") +
                                    leakedForms(ServicePassword, "alice") + QStringList{"127.0.0.1:"};
        for (const QString& secret : secrets)
            QVERIFY2(!content.contains(secret), qPrintable(content));
    }
    QCOMPARE(state.exists(), firstAnswer == "updated successfully");

    m_provider->setRoute(UpdatePath, {.body = "updated successfully"});
    m_router->setRoute(RouterLogPath, {.body = routerLogPage(secondAddress)});
    writeSettings(int(Setting::Host), secondHost);
    std::optional<StateRecordLock> otherCheck;
    if (held) {
        otherCheck.emplace(StateRecordLock::take(statePath, std::chrono::milliseconds{0}).value());
        m_limits.timeout = std::chrono::milliseconds{500};
    }
    const Run second = runCommand({"--if-changed"}, Start.addSecs(later));
    QCOMPARE(second.exitCode, int(held ? cli::ExitNotAccepted : cli::ExitAccepted));
    QCOMPARE(updates(), sent ? 2 : 1);
    QCOMPARE(second.out, sent   ? Received
                         : held ? QByteArray()
                                : QByteArray("The IP is unchanged; nothing was sent\n"));
    QFETCH(QString, step);
    expectInErr(second, step);
    // What the provider took last is what the record tells, with when.
    const auto record = readLastAcceptance(statePath);
    QVERIFY(record && record.value());
    QCOMPARE(record.value()->address, QString::fromLatin1(sent ? secondAddress : QByteArray("203.0.113.7")));
    QCOMPARE(record.value()->acceptedAt, sent ? Start.addSecs(later) : Start);
}

void TestCli::twoChecksAtOnceSendEachNewAddressOnce_data()
{
    QTest::addColumn<QString>("state"); // empty: beside the settings; "{pair}" stands for the pair's number
    QTest::newRow("the state file beside the settings") << QString();
    QTest::newRow("a state file in a folder still to be made") << QStringLiteral("new{pair}/state");
}

// The timer's check and one from a terminal, as two real processes started
// together; each pair finds a new address, which the provider must get once.
void TestCli::twoChecksAtOnceSendEachNewAddressOnce()
{
    QFETCH(QString, state);
    for (int pair = 0; pair < 20; ++pair) {
        const QString address = QStringLiteral("203.0.113.%1").arg(10 + pair);
        m_router->setRoute(RouterLogPath, {.body = routerLogPage(address.toLatin1())});
        QStringList arguments{"--if-changed", "--settings", settingsPath()};
        if (!state.isEmpty())
            arguments << "--state" << m_dir->filePath(QString(state).replace("{pair}", QString::number(pair)));
        QProcess checks[2];
        for (QProcess& check : checks)
            check.start(PARLOWEN_CHECK_PROGRAM, arguments);
        // The test's own router and provider answer while both run.
        QTRY_VERIFY_WITH_TIMEOUT(checks[0].state() == QProcess::NotRunning &&
                                     checks[1].state() == QProcess::NotRunning,
                                 120'000);
        QList<QByteArray> results;
        for (QProcess& check : checks) {
            const Run run{check.exitCode(), check.readAllStandardOutput(), check.readAllStandardError()};
            m_runs << run;
            QVERIFY2(check.exitStatus() == QProcess::NormalExit && run.exitCode == 0, run.err.constData());
            results << run.out;
        }
        const auto sentNow = std::count_if(m_provider->requests().cbegin(), m_provider->requests().cend(),
                                           [&](const auto& request) {
                                               return request.query.queryItemValue("myip") == address;
                                           });
        QVERIFY2(sentNow == 1, qPrintable(QStringLiteral("pair %1: %2 sent %3 times:\n%4")
                                             .arg(pair)
                                             .arg(QString::number(sentNow), address,
                                                  QString::fromUtf8(m_runs.constLast().err))));
        std::sort(results.begin(), results.end());
        QCOMPARE(results, (QList<QByteArray>{Received, "The IP is unchanged; nothing was sent\n"}));
    }
    QCOMPARE(updates(), 20);
}

void TestCli::anAcceptanceThatCannotBeRememberedStillCounts()
{
    // A state path under a plain file cannot be made.
    const Run run = runCommand({"--if-changed", "--state", settingsPath() + "/inside"});
    QCOMPARE(run.exitCode, int(cli::ExitAccepted));
    QCOMPARE(run.out, Received);
    expectInErr(run, "could not be recorded");
}

void TestCli::pageTextIsExactlyWhatTheCheckReads_data()
{
    QTest::addColumn<QStringList>("arguments"); // "{file}": a file holding "page"; "{settings}": the test's
    QTest::addColumn<QByteArray>("page");       // in the file, or else the router's page when not empty
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("found");
    const auto row = [](const char* name, const QStringList& arguments, const QByteArray& page, int exitCode,
                        const QByteArray& text, const QString& found) {
        QTest::newRow(name) << arguments << page << exitCode << text << found;
    };
    const QStringList file{"--page-text", "{file}"};
    row("a log in a text area keeps its lines, each ended by CR LF", file,
        "<h1>Log</h1><textarea>\nWAN IP is 203.0.113.7\nntp ok\n</textarea>", 0,
        "Log\r\nWAN IP is 203.0.113.7\r\nntp ok\r\n", "WAN address \"203.0.113.7\"");
    row("a Windows-1252 page comes out as UTF-8", file,
        "<meta charset=windows-1252><p>Z\xfcrich&nbsp;\x80</p>", 0, "Z\xc3\xbcrich\xc2\xa0\xe2\x82\xac",
        "no \"WAN IP is \" line");
    const QByteArray wide = QByteArray(65535, 'x') + QByteArray("\xf0\x9f\x98\x80").repeated(3);
    row("a long text, a character outside the BMP across 64 KiB of UTF-16, is written whole", file,
        "<pre>" + wide + "\nWAN IP is 203.0.113.7\n</pre>", 0, wide + "\r\nWAN IP is 203.0.113.7\r\n",
        "WAN address \"203.0.113.7\"");
    row("an empty file has no text at all", file, {}, 0, {}, "no WAN address");
    // log/log.css hides ".old"; linked.css, a link to a sheet out of the
    // folder, would hide ".new"; log/pipe.css is a pipe nobody writes to.
    row("a saved page's sheet beside it counts, one linked from elsewhere does not", file,
        "<link rel=stylesheet href=log/pipe.css><link rel=stylesheet href=log/log.css>"
        "<link rel=stylesheet href=linked.css><link rel=stylesheet href=../log.css><p class=old>WAN IP is "
        "198.51.100.1<p class=new>WAN IP is "
        "203.0.113.7<p>end",
        0, "WAN IP is 203.0.113.7\r\n\r\nend", "WAN address \"203.0.113.7\"");
    row("--page-text=FILE still names the file", {"--page-text={file}"},
        "<textarea>WAN IP is 203.0.113.7\n</textarea>", 0, "WAN IP is 203.0.113.7\r\n",
        "WAN address \"203.0.113.7\"");
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(RouterPassword));
    const QByteArray routerText =
        "System Log\r\nJan  1 00:00:05 pppd: WAN IP is 203.0.113.7\r\nJan  1 00:00:06 ntp: time set\r\n";
    row("the router's page, loaded with its password masked in the log",
        {"--page-text", "http://admin:" + encoded + "@127.0.0.1:80/doc/syslog.htm"}, {}, 0, routerText,
        "http://admin:***@127.0.0.1:80/doc/syslog.htm");
    // Only the last at sign before the path ends a password typed unencoded.
    row("an address that cannot be loaded, a password typed in it masked",
        {"--page-text", "http://admin:p@ss@127.0.0.1:9/a@b"}, {}, cli::ExitNoAddress, {},
        "loading http://admin:***@127.0.0.1:9/a@b");
    const QString loading = "Page: loading http://admin:***@127.0.0.1:80/doc/syslog.htm";
    row("without SOURCE, the router page the settings name", {"--page-text", "--settings", "{settings}"},
        routerLogPage(), 0, routerText, loading);
    row("without SOURCE, the settings named first", {"--settings", "{settings}", "--page-text"},
        routerLogPage(), 0, routerText, "WAN address \"203.0.113.7\"");
    row("a router page that echoes its password shows it masked", {"--page-text", "--settings", "{settings}"},
        "<textarea>WAN IP is 203.0.113.7\npassword " + RouterPassword.toUtf8() + " or " + encoded.toLatin1() +
            "\n</textarea>",
        0, "WAN IP is 203.0.113.7\r\npassword *** or ***\r\n", loading);
    row("a router that refuses the saved password", {"--page-text", "--settings", "{settings}"}, "401", 0, {},
        "the router refused the password (HTTP 401)");
}

void TestCli::pageTextIsExactlyWhatTheCheckReads()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, text);
    QFETCH(QString, found);
    const bool fromFile = !arguments.filter("{file}").isEmpty();
    const QString source = m_dir->filePath("syslog.htm");
    QTemporaryDir elsewhere;
    if (fromFile) {
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(page), page.size());
        QVERIFY(QDir(m_dir->path()).mkpath("log"));
        for (const auto& [path, sheet] : {std::pair(m_dir->filePath("log/log.css"), ".old{display:none}"),
                                          std::pair(elsewhere.filePath("log.css"), ".new{display:none}")}) {
            QFile css(path);
            QVERIFY(css.open(QIODevice::WriteOnly));
            css.write(sheet);
        }
        QVERIFY(QFile::link(elsewhere.filePath("log.css"), m_dir->filePath("linked.css")));
        QCOMPARE(::mkfifo(QFile::encodeName(m_dir->filePath("log/pipe.css")).constData(), 0600), 0);
    } else if (page == "401") {
        m_router->requireAuth(RouterLogPath, FakeHttpServer::Auth::Basic, "admin", "another");
    } else if (!page.isEmpty()) {
        m_router->setRoute(RouterLogPath, {.body = page});
    }
    arguments.replaceInStrings("{file}", source);
    arguments.replaceInStrings("{settings}", settingsPath());
    const Run run = runCommand(arguments);
    QTEST(run.exitCode, "exitCode");
    if (page != "401")
        QCOMPARE(run.out, text);
    expectInErr(run, found);
    if (fromFile)
        QVERIFY(m_router->requests().isEmpty());
    QCOMPARE(updates(), 0);
}

void TestCli::passwordsStaySecretInEveryOutcome_data()
{
    addEchoedPasswordRows();
}

// Each password must stay out of the output, whatever the pages echo and
// however the check ends: cleanup() looks at every run.
void TestCli::passwordsStaySecretInEveryOutcome()
{
    QFETCH(QString, routerPassword);
    QFETCH(QString, servicePassword);
    m_routerPassword = routerPassword;
    m_servicePassword = servicePassword;
    writeSettings();
    const QByteArray echo = echoOf(routerPassword, "admin") + ' ' + echoOf(servicePassword, "alice");
    // As HTML escapes it, and as typed into the markup, where the page text
    // drops a tag inside it.
    const QByteArray echoInHtml = QString::fromUtf8(echo).toHtmlEscaped().toUtf8() + " [" +
                                  routerPassword.toUtf8() + "] [" + servicePassword.toUtf8() + ']';
    const QByteArray long160(150, 'x');
    const auto provider = [&](int status, const QByteArray& type, const QByteArray& body) {
        m_provider->setRoute(UpdatePath, {.status = status, .contentType = type, .body = body});
    };
    const auto router = [&](const QByteArray& page, int status = 200, const QString& password = {}) {
        m_router->setRoute(RouterLogPath, {.status = status, .body = page});
        m_router->requireAuth(RouterLogPath, FakeHttpServer::Auth::Basic, "admin",
                              password.isNull() ? routerPassword : password);
    };

    router(routerLogPage());
    provider(200, "text/plain", "badauth " + echo);
    QCOMPARE(runCommand({}).exitCode, int(cli::ExitNotAccepted));
    provider(200, "text/plain", "good 203.0.113.7 " + echo);
    QCOMPARE(runCommand({}).exitCode, int(cli::ExitAccepted));
    provider(200, "text/html", "<p>badauth " + echoInHtml + "</p>");
    QCOMPARE(runCommand({}).exitCode, int(cli::ExitNotAccepted));
    provider(500, "text/html", "<h1>Error</h1><pre>" + echoInHtml + "</pre>");
    QCOMPARE(runCommand({}).exitCode, int(cli::ExitNotAccepted));
    // The password is cut by the shortening of a long answer line.
    provider(200, "text/plain",
             "badauth " + long160 + servicePassword.toUtf8() + ' ' + routerPassword.toUtf8());
    QCOMPARE(runCommand({}).exitCode, int(cli::ExitNotAccepted));
    QCOMPARE(runCommand({"--dry-run"}).exitCode, int(cli::ExitAccepted));

    router("<p>" + echoInHtml + "</p>", 401, "another");
    QCOMPARE(runCommand({}).exitCode, int(cli::ExitNoAddress));
    router("<p>No log. " + echoInHtml + "</p>");
    QCOMPARE(runCommand({}).exitCode, int(cli::ExitNoAddress));
    QCOMPARE(runCommand({"--page-text", "--settings", settingsPath()}).exitCode, int(cli::ExitAccepted));
    router(routerLogPage());
    m_provider.reset(); // the engine's own error document
    QCOMPARE(runCommand({}).exitCode, int(cli::ExitNotAccepted));
    QCOMPARE(m_runs.size(), 10);
}

void TestCli::aServiceUrlWithAndWithoutAQueryOfItsOwn_data()
{
    QTest::addColumn<QString>("query"); // the service URL's own, appended to its path
    QTest::addColumn<int>("items");
    QTest::newRow("without a query") << "" << 4;
    QTest::newRow("with a token in a query of its own") << "?token=abc" << 5;
}

void TestCli::aServiceUrlWithAndWithoutAQueryOfItsOwn()
{
    QFETCH(QString, query);
    writeSettings(int(Setting::ServiceUrl), m_provider->url(UpdatePath) + query);
    const Run run = runCommand({});
    QCOMPARE(run.exitCode, int(cli::ExitAccepted));
    QCOMPARE(updates(), 1);
    const QUrlQuery received = m_provider->requests().constFirst().query;
    QTEST(int(received.queryItems().size()), "items");
    QCOMPARE(received.queryItemValue("username"), QStringLiteral("alice"));
    QCOMPARE(received.queryItemValue("myip"), QStringLiteral("203.0.113.7"));
    if (!query.isEmpty())
        QCOMPARE(received.queryItemValue("token"), QStringLiteral("abc"));
}

void TestCli::theTimerTellsTheDesktopOncePerRunOfFailures_data()
{
    // Each run is one of: accepted, no page (exit 2), refused (1), bad settings
    // (3), password in settings (3, a router address that holds the password).
    QTest::addColumn<QStringList>("runs");
    // service, silent service, no service, none, nowhere; or "service, " and
    // how the runtime folder differs: "shared" (others may write), "none"
    QTest::addColumn<QString>("bus");
    QTest::addColumn<bool>("notify");
    QTest::addColumn<QList<int>>("notices"); // received so far, after each run
    QTest::addColumn<QString>("reason");     // in the last notice's body
    const auto row = [](const char* name, const QStringList& runs, const QString& bus, bool notify,
                        const QList<int>& notices, const QString& reason = {}) {
        QTest::newRow(name) << runs << bus << notify << notices << reason;
    };
    row("the first failure tells the desktop why", {"no page"}, "service", true, {1},
        "No WAN IP was found: the router has no system log page (HTTP 404)");
    row("later failures of the same run stay quiet", {"no page", "refused", "no page"}, "service", true,
        {1, 1, 1});
    row("a success ends the run, so the next failure is told", {"no page", "accepted", "refused"}, "service",
        true, {1, 1, 2}, "The provider refused the update: badauth");
    row("a success alone tells nothing", {"accepted", "accepted"}, "service", true, {0, 0});
    row("settings that became unusable are a failure too", {"bad settings", "bad settings"}, "service", true,
        {1, 1}, "The settings cannot be used: in ");
    row("a password in the reason is masked", {"password in settings"}, "service", true, {1},
        "the router address \"admin:***@127.0.0.1\"");
    row("without --notify the desktop hears nothing", {"no page", "refused"}, "service", false, {0, 0});
    row("a bus without a notification service", {"no page", "no page"}, "no service", false, {0, 0});
    row("a bus without a notification service, with --notify", {"no page", "no page"}, "no service", true,
        {0, 0});
    row("no session bus at all", {"refused", "accepted", "refused"}, "none", true, {0, 0, 0});
    row("a bus address that leads nowhere", {"refused"}, "nowhere", true, {0});
    // The notice may be on screen, so it counts as told.
    row("a service that never answers", {"no page", "no page"}, "silent service", true, {1, 1});
    // Without a memory of its own it would tell of every failure.
    row("a runtime folder that others may write to is not trusted", {"no page", "no page"}, "service, shared",
        true, {0, 0});
    row("no runtime folder", {"no page"}, "service, none", true, {0});
}

void TestCli::theTimerTellsTheDesktopOncePerRunOfFailures()
{
    QFETCH(QStringList, runs);
    QFETCH(QString, bus);
    QFETCH(bool, notify);
    QFETCH(QList<int>, notices);
    QFETCH(QString, reason);
    if (bus == "service, shared") {
        QVERIFY(QFile::setPermissions(m_runtimeFolder, QFile::ReadOwner | QFile::WriteOwner |
                                                           QFile::ExeOwner | QFile::WriteOther |
                                                           QFile::ExeOther));
    } else if (bus == "service, none") {
        m_runtimeFolder.clear();
    }
    bus = bus.section(',', 0, 0);
    if (bus == "nowhere") {
        m_busAddress = "unix:path=" + m_dir->filePath("no-bus");
    } else if (bus != "none") {
        m_bus = std::make_unique<PrivateSessionBus>();
        QVERIFY2(!m_bus->address().isEmpty(), "dbus-daemon did not start: install the package dbus-daemon");
        m_busAddress = m_bus->address();
        if (bus != "no service") {
            m_notifications = std::make_unique<FakeNotifications>(
                m_busAddress,
                bus == "silent service" ? FakeNotifications::Answer::Never : FakeNotifications::Answer::Id);
            QVERIFY(m_notifications->isRegistered());
        }
    }
    const QMap<QString, int> exitCodes{
        {"accepted", 0}, {"no page", 2}, {"refused", 1}, {"bad settings", 3}, {"password in settings", 3}};
    for (qsizetype i = 0; i < runs.size(); ++i) {
        const QString& kind = runs[i];
        QVERIFY2(exitCodes.contains(kind), qPrintable(kind));
        m_router->setRoute(RouterLogPath, kind == "no page" ? sim::FakeResponse{.status = 404}
                                                            : sim::FakeResponse{.body = routerLogPage()});
        m_provider->setRoute(UpdatePath, {.body = kind == "refused" ? "badauth" : "good 203.0.113.7"});
        if (kind == "bad settings")
            writeSettings(int(Setting::Host), "");
        else if (kind == "password in settings")
            writeSettings(int(Setting::RouterAddress), "admin:" + m_routerPassword + "@127.0.0.1");
        else
            writeSettings();

        QElapsedTimer elapsed;
        elapsed.start();
        const Run told = runCommand(notify ? QStringList{"--notify"} : QStringList{});
        // However the desktop fares, it bounds the wait; the check itself is quick.
        QVERIFY2(elapsed.elapsed() < (cli::NoticeTimeout + std::chrono::seconds(4)).count(),
                 qPrintable(QString::number(elapsed.elapsed())));
        const Run plain = runCommand({});
        QCOMPARE(told.exitCode, exitCodes[kind]);
        QCOMPARE(told.exitCode, plain.exitCode);
        QCOMPARE(told.out, plain.out);
        QCOMPARE(told.err, plain.err);
        const int received = m_notifications ? int(m_notifications->received().size()) : 0;
        QCOMPARE(received, notices[i]);
    }
    if (reason.isEmpty())
        return;
    const ReceivedNotice& notice = m_notifications->received().constLast();
    QCOMPARE(notice.appName, QStringLiteral("Parlowen"));
    QCOMPARE(notice.icon, QStringLiteral("parlowen"));
    QCOMPARE(notice.summary, QStringLiteral("Parlowen could not update your host name"));
    QVERIFY2(notice.body.contains(reason), qPrintable(notice.body));
    QVERIFY2(notice.body.endsWith("Run parlowen-check in a terminal for details."), qPrintable(notice.body));
    QCOMPARE(notice.hints.value("urgency").toInt(), 1);
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
