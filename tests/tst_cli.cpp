// parlowen-check run in-process against its own router (loopback port 80)
// and provider (a loopback port of its own). Runs inside a private network
// namespace, so nothing it sends can leave the machine.
#include "cli/checkcommand.h"
#include "cli/laststate.h"
#include "cli/redaction.h"
#include "platform/loaderror.h"
#include "settings/settingkeys.h"
#include "support/fakehttpserver.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace parlowen;
using namespace std::chrono_literals;
using test::FakeHttpServer;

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

QByteArray routerLogPage(const QByteArray& address = "81.2.69.142")
{
    return "<html><body><h1>System Log</h1><textarea>\n"
           "Jan  1 00:00:05 pppd: WAN IP is " +
           address + "\nJan  1 00:00:06 ntp: time set\n</textarea></body></html>";
}

// Every form in which a password could leak into output.
QStringList leakedForms(const QString& secret)
{
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(secret));
    return {secret, encoded, encoded.toLower(), QString(encoded).replace("%20", "+")};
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
    void aCheckEndsInTheProvidersVerdict_data();
    void aCheckEndsInTheProvidersVerdict();
    void noAddressMeansNothingIsSent_data();
    void noAddressMeansNothingIsSent();
    void badSettingsOrUsageLoadNothing_data();
    void badSettingsOrUsageLoadNothing();
    void aDryRunShowsTheUpdateAndSendsNothing();
    void ifChangedSendsOnlyWhatTheProviderNeeds_data();
    void ifChangedSendsOnlyWhatTheProviderNeeds();
    void theStateFileIsPrivateAndAFailedWriteStillCounts();
    void aNonPublicAddressIsSentWithAWarning_data();
    void aNonPublicAddressIsSentWithAWarning();
    void pageTextOfAFileIsExactlyWhatTheCheckReads_data();
    void pageTextOfAFileIsExactlyWhatTheCheckReads();
    void pageTextOfTheRouterPageHidesThePassword();
    void helpAndVersion_data();
    void helpAndVersion();
    void maskedUrl_data();
    void maskedUrl();

private:
    Run runCommand(QStringList arguments, const QDateTime& now = Start, BrowserLimits limits = {});
    void writeSettings(int setting = -1, const QString& value = {});
    QString settingsPath() const { return m_dir->filePath("Settings.ini"); }
    int updates() const { return m_provider ? int(m_provider->requests().size()) : 0; }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeHttpServer> m_router;
    std::unique_ptr<FakeHttpServer> m_provider;
    QByteArray m_settingsBytes;
    QList<Run> m_runs;
};

void TestCli::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_router = std::make_unique<FakeHttpServer>();
    QVERIFY2(m_router->listen(80),
             "cannot serve on loopback port 80: run inside a private network namespace");
    m_router->setRoute(RouterLogPath, {.body = routerLogPage()});
    m_router->requireAuth(RouterLogPath, FakeHttpServer::Auth::Basic, "admin", RouterPassword);
    m_provider = std::make_unique<FakeHttpServer>();
    QVERIFY(m_provider->listen());
    m_provider->setRoute(UpdatePath, {.contentType = "text/plain", .body = "good: updated successfully"});
    m_runs.clear();
    writeSettings();
}

// What holds for every run: no password in any output, in any form, and the
// settings file exactly as the test wrote it.
void TestCli::cleanup()
{
    for (const Run& run : std::as_const(m_runs)) {
        for (const QString& form : leakedForms(RouterPassword) + leakedForms(ServicePassword)) {
            QVERIFY2(!QString::fromUtf8(run.out).contains(form), qPrintable("stdout shows " + form));
            QVERIFY2(!QString::fromUtf8(run.err).contains(form), qPrintable("stderr shows " + form));
        }
    }
    QFile settings(settingsPath());
    if (settings.open(QIODevice::ReadOnly))
        QCOMPARE(settings.readAll(), m_settingsBytes);
    m_provider.reset();
    m_router.reset();
    m_dir.reset();
}

Run TestCli::runCommand(QStringList arguments, const QDateTime& now, BrowserLimits limits)
{
    if (!arguments.contains("--settings") && !arguments.contains("--page-text"))
        arguments << "--settings" << settingsPath();
    arguments.prepend("parlowen-check");
    Run run;
    QTextStream out(&run.out);
    QTextStream err(&run.err);
    run.exitCode = cli::run(arguments, out, err, {[now] { return now; }, limits});
    m_runs << run;
    return run;
}

// The settings a user of the test router and provider would save, with one
// of them (a Setting) replaced.
void TestCli::writeSettings(int setting, const QString& value)
{
    QStringList values{RouterPassword, "127.0.0.1",     m_provider->url(UpdatePath),
                       "alice",        ServicePassword, "home.example.net"};
    if (setting >= 0)
        values[setting] = value;
    m_settingsBytes =
        QStringLiteral("[Router settings]\r\nPassword=%1\r\nIP=%2\r\n"
                       "[DNS settings]\r\nService URL=%3\r\nUser=%4\r\nPassword=%5\r\nHost=%6\r\n")
            .arg(values[0], values[1], values[2], values[3], values[4], values[5])
            .toUtf8();
    QFile file(settingsPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(m_settingsBytes), m_settingsBytes.size());
}

void TestCli::aCheckEndsInTheProvidersVerdict_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("providerListens");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("verdict");
    QTest::addColumn<QString>("step");

    QTest::newRow("the success phrase means accepted")
        << 200 << QByteArray("good: updated successfully") << true << 0 << Received << "Answer: HTTP 200";
    QTest::newRow("the success phrase in capitals is accepted too")
        << 200 << QByteArray("<b>UPDATED SUCCESSFULLY</b>") << true << 0 << Received << "HTTP 200";
    QTest::newRow("an answer without the phrase is not accepted")
        << 200 << QByteArray("badauth") << true << 1 << NotReceived << "\"badauth\"";
    QTest::newRow("an answer that echoes the password is shown without it")
        << 200 << "badauth for " + QUrl::toPercentEncoding(ServicePassword) << true << 1 << NotReceived
        << "\"badauth for ***\"";
    QTest::newRow("a server error is not accepted")
        << 500 << QByteArray("Internal error") << true << 1 << NotReceived << "HTTP 500";
    QTest::newRow("a provider that is not listening gets nothing and says why")
        << 0 << QByteArray() << false << 1 << NotReceived << toString(LoadError::ConnectionRefused);
}

void TestCli::aCheckEndsInTheProvidersVerdict()
{
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(bool, providerListens);
    if (providerListens)
        m_provider->setRoute(UpdatePath, {.status = status, .body = answer});
    else
        m_provider.reset(); // its port stays in the settings with nothing behind it

    const Run run = runCommand({});
    QTEST(run.exitCode, "exitCode");
    QTEST(run.out, "verdict");
    QFETCH(QString, step);
    QVERIFY2(QString::fromUtf8(run.err).contains(step), run.err.constData());
    if (!providerListens)
        return;
    // The provider got each value exactly as saved, the password included.
    QCOMPARE(updates(), 1);
    const QUrlQuery query = m_provider->requests().constFirst().query;
    QCOMPARE(query.queryItemValue("username", QUrl::FullyDecoded), QStringLiteral("alice"));
    QCOMPARE(query.queryItemValue("password", QUrl::FullyDecoded), ServicePassword);
    QCOMPARE(query.queryItemValue("hostname", QUrl::FullyDecoded), QStringLiteral("home.example.net"));
    QCOMPARE(query.queryItemValue("myip", QUrl::FullyDecoded), QStringLiteral("81.2.69.142"));
    QCOMPARE(m_router->requests().constLast().basicCredentials(),
             qMakePair(QString("admin"), RouterPassword));
}

void TestCli::noAddressMeansNothingIsSent_data()
{
    QTest::addColumn<QString>("router"); // how the router misbehaves
    QTest::addColumn<QString>("why");
    QTest::newRow("a wrong router password is named as such") << "refuses the password"
                                                              << "the router refused the password (HTTP 401)";
    QTest::newRow("a router that is not listening") << "is gone" << toString(LoadError::ConnectionRefused);
    QTest::newRow("a router that never answers") << "never answers" << toString(LoadError::TimedOut);
    QTest::newRow("a router without the log page") << "has no log page"
                                                   << "HTTP 404";
    QTest::newRow("a page without the marker") << "has no marker"
                                               << "no \"WAN IP is \" line";
    QTest::newRow("a marker on the last line, with no line break to end the address")
        << "ends with the marker"
        << "no line break ends it";
}

void TestCli::noAddressMeansNothingIsSent()
{
    QFETCH(QString, router);
    if (router == "refuses the password")
        m_router->requireAuth(RouterLogPath, FakeHttpServer::Auth::Basic, "admin", "another");
    else if (router == "is gone")
        m_router.reset();
    else if (router == "never answers")
        m_router->setRoute(RouterLogPath, {.neverAnswer = true});
    else if (router == "has no log page") {
        m_router = std::make_unique<FakeHttpServer>();
        QVERIFY(m_router->listen(80));
    } else if (router == "has no marker")
        m_router->setRoute(RouterLogPath, {.body = "<p>WAN IP: 81.2.69.142</p><p>more</p>"});
    else
        m_router->setRoute(RouterLogPath, {.body = "<p>log</p><p>WAN IP is 81.2.69.142</p>"});

    BrowserLimits limits;
    limits.timeout = 500ms;
    const Run run = runCommand({}, Start, limits);
    QCOMPARE(run.exitCode, int(cli::ExitNoAddress));
    QCOMPARE(run.out, QByteArray());
    QFETCH(QString, why);
    QVERIFY2(QString::fromUtf8(run.err).contains(why), run.err.constData());
    QCOMPARE(updates(), 0);
}

void TestCli::badSettingsOrUsageLoadNothing_data()
{
    QTest::addColumn<QStringList>("arguments"); // "{dir}" stands for the test's folder
    QTest::addColumn<int>("setting");           // replaced by "value", or -1
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("why");
    const QStringList none;
    QTest::newRow("a missing settings file") << QStringList{"--settings", "{dir}/absent.ini"} << -1 << ""
                                             << "no settings file at";
    QTest::newRow("an empty router address") << none << int(Setting::RouterAddress) << ""
                                             << "router address";
    QTest::newRow("a router address with a port of its own")
        << none << int(Setting::RouterAddress) << "127.0.0.1:8080"
        << "does not make a web address";
    QTest::newRow("a service URL of only spaces") << none << int(Setting::ServiceUrl) << "   "
                                                  << "is empty";
    QTest::newRow("a service URL that is not a web address")
        << none << int(Setting::ServiceUrl) << "ftp://127.0.0.1/dyn"
        << "not an http:// or https://";
    QTest::newRow("an empty host name") << none << int(Setting::Host) << ""
                                        << "host name";
    QTest::newRow("an unknown option shows the usage") << QStringList{"--bogus"} << -1 << ""
                                                       << "Usage:";
    QTest::newRow("a stray argument") << QStringList{"now"} << -1 << ""
                                      << "Unexpected argument";
    QTest::newRow("a state file without --if-changed") << QStringList{"--state", "{dir}/s"} << -1 << ""
                                                       << "only used with --if-changed";
    QTest::newRow("the settings file as the state file")
        << QStringList{"--if-changed", "--state", "{dir}/Settings.ini"} << -1 << ""
        << "other than the settings";
}

void TestCli::badSettingsOrUsageLoadNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, setting);
    QFETCH(QString, value);
    if (setting >= 0)
        writeSettings(setting, value);
    arguments.replaceInStrings("{dir}", m_dir->path());

    const Run run = runCommand(arguments);
    QCOMPARE(run.exitCode, int(cli::ExitBadUsage));
    QCOMPARE(run.out, QByteArray());
    QFETCH(QString, why);
    QVERIFY2(QString::fromUtf8(run.err).contains(why), run.err.constData());
    QVERIFY(m_router->requests().isEmpty());
    QCOMPARE(updates(), 0);
}

void TestCli::aDryRunShowsTheUpdateAndSendsNothing()
{
    const Run run = runCommand({"--dry-run"});
    QCOMPARE(run.exitCode, int(cli::ExitAccepted));
    QCOMPARE(run.out, (m_provider->url(UpdatePath) +
                       "?username=alice&password=***&hostname=home.example.net&myip=81.2.69.142\n")
                          .toUtf8());
    QVERIFY(run.err.contains("http://admin:***@127.0.0.1:80/doc/syslog.htm"));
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
    const QByteArray ok = "updated successfully";
    const QByteArray same = "81.2.69.142";
    const QString host = "home.example.net";
    QTest::newRow("the same address an hour later is not sent") << ok << same << host << 3600ll << false;
    QTest::newRow("the same address 24 days later is not sent")
        << ok << same << host << 24 * 86400ll << false;
    QTest::newRow("the same address 26 days later is sent so the name is kept")
        << ok << same << host << 26 * 86400ll << true;
    QTest::newRow("a changed address is sent at once")
        << ok << QByteArray("81.2.69.143") << host << 60ll << true;
    QTest::newRow("the same address for another host is sent")
        << ok << same << "other.example.net" << 60ll << true;
    QTest::newRow("an update the provider refused is not remembered")
        << QByteArray("badauth") << same << host << 60ll << true;
    QTest::newRow("a clock set back before the last update sends again")
        << ok << same << host << -60ll << true;
}

void TestCli::ifChangedSendsOnlyWhatTheProviderNeeds()
{
    QFETCH(QByteArray, firstAnswer);
    QFETCH(QByteArray, secondAddress);
    QFETCH(QString, secondHost);
    QFETCH(qint64, later);
    QFETCH(bool, sent);
    m_provider->setRoute(UpdatePath, {.body = firstAnswer});
    runCommand({"--if-changed"});
    QCOMPARE(updates(), 1);

    m_provider->setRoute(UpdatePath, {.body = "updated successfully"});
    m_router->setRoute(RouterLogPath, {.body = routerLogPage(secondAddress)});
    writeSettings(int(Setting::Host), secondHost);
    const Run second = runCommand({"--if-changed"}, Start.addSecs(later));
    QCOMPARE(second.exitCode, int(cli::ExitAccepted));
    QCOMPARE(updates(), sent ? 2 : 1);
    QCOMPARE(second.out, sent ? Received : QByteArray("The IP is unchanged; nothing was sent\n"));
}

void TestCli::theStateFileIsPrivateAndAFailedWriteStillCounts()
{
    const QString statePath = m_dir->filePath("parlowen-check.state");
    QCOMPARE(runCommand({"--if-changed"}).exitCode, int(cli::ExitAccepted));
    QFile state(statePath);
    QVERIFY(state.open(QIODevice::ReadOnly));
    QCOMPARE(state.permissions() & ~(QFile::ReadUser | QFile::WriteUser),
             QFile::ReadOwner | QFile::WriteOwner);
    const QString content = QString::fromUtf8(state.readAll());
    for (const QString& form : leakedForms(RouterPassword) + leakedForms(ServicePassword))
        QVERIFY2(!content.contains(form), qPrintable(content));
    QVERIFY(!content.contains(m_provider->url(UpdatePath)));

    // A state path under a plain file cannot be made; the provider's
    // acceptance still stands.
    const Run run = runCommand({"--if-changed", "--state", statePath + "/inside"});
    QCOMPARE(run.exitCode, int(cli::ExitAccepted));
    QCOMPARE(run.out, Received);
    QVERIFY2(run.err.contains("could not be remembered"), run.err.constData());
}

void TestCli::aNonPublicAddressIsSentWithAWarning_data()
{
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<bool>("warned");
    QTest::newRow("a public address, no warning") << QByteArray("81.2.69.142") << false;
    QTest::newRow("a private address behind another router") << QByteArray("192.168.1.20") << true;
    QTest::newRow("a carrier-grade NAT address") << QByteArray("100.64.1.2") << true;
    QTest::newRow("text that is no address at all") << QByteArray("pending") << true;
}

void TestCli::aNonPublicAddressIsSentWithAWarning()
{
    QFETCH(QByteArray, address);
    QFETCH(bool, warned);
    m_router->setRoute(RouterLogPath, {.body = routerLogPage(address)});
    const Run run = runCommand({});
    QCOMPARE(run.exitCode, int(cli::ExitAccepted));
    QCOMPARE(updates(), 1);
    QCOMPARE(m_provider->requests().constFirst().query.queryItemValue("myip"), QString::fromUtf8(address));
    QCOMPARE(run.err.contains("Warning:"), warned);
}

void TestCli::pageTextOfAFileIsExactlyWhatTheCheckReads_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("found");
    QTest::newRow("a log in a text area keeps its lines, each ended by CR LF")
        << QByteArray("<h1>Log</h1><textarea>\nWAN IP is 81.2.69.142\nntp ok\n</textarea>")
        << QByteArray("Log\r\nWAN IP is 81.2.69.142\r\nntp ok\r\n") << "WAN address \"81.2.69.142\"";
    QTest::newRow("non-ASCII text comes out as the same UTF-8, no-break space included")
        << QByteArray("<p>Z\xc3\xbcrich&nbsp;\xe2\x82\xac</p>")
        << QByteArray("Z\xc3\xbcrich\xc2\xa0\xe2\x82\xac") << "no WAN address";
    QTest::newRow("a Windows-1252 page comes out as UTF-8")
        << QByteArray("<meta charset=windows-1252><p>Z\xfcrich \x80</p>")
        << QByteArray("Z\xc3\xbcrich \xe2\x82\xac") << "no \"WAN IP is \" line";
    QTest::newRow("an empty file has no text at all") << QByteArray() << QByteArray() << "no WAN address";
}

void TestCli::pageTextOfAFileIsExactlyWhatTheCheckReads()
{
    QFETCH(QByteArray, page);
    QFile file(m_dir->filePath("syslog.htm"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(page), page.size());
    file.close();

    const Run run = runCommand({"--page-text", file.fileName()});
    QCOMPARE(run.exitCode, int(cli::ExitAccepted));
    QTEST(run.out, "text");
    QFETCH(QString, found);
    QVERIFY2(QString::fromUtf8(run.err).contains(found), run.err.constData());
    QVERIFY(m_router->requests().isEmpty());
}

void TestCli::pageTextOfTheRouterPageHidesThePassword()
{
    const QString url = QStringLiteral("http://admin:%1@127.0.0.1:80/doc/syslog.htm")
                            .arg(QString::fromLatin1(QUrl::toPercentEncoding(RouterPassword)));
    const Run run = runCommand({"--page-text", url});
    QCOMPARE(run.exitCode, int(cli::ExitAccepted));
    QCOMPARE(run.out, QByteArray("System Log\r\nJan  1 00:00:05 pppd: WAN IP is 81.2.69.142\r\n"
                                 "Jan  1 00:00:06 ntp: time set\r\n"));
    QVERIFY2(run.err.contains("http://admin:***@127.0.0.1:80/doc/syslog.htm"), run.err.constData());

    const Run unreachable = runCommand({"--page-text", "http://127.0.0.1:9/"});
    QCOMPARE(unreachable.exitCode, int(cli::ExitNoAddress));
    QCOMPARE(unreachable.out, QByteArray());
}

void TestCli::helpAndVersion_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QByteArray>("shown");
    QTest::newRow("--version names the program and its version")
        << "--version" << QByteArray("parlowen-check " PARLOWEN_VERSION "\n");
    QTest::newRow("--help lists the options and the exit codes") << "--help" << QByteArray("--if-changed");
    QTest::newRow("--help-all shows the same help") << "--help-all" << QByteArray("2  the router's page");
}

void TestCli::helpAndVersion()
{
    QFETCH(QString, option);
    QFETCH(QByteArray, shown);
    const Run run = runCommand({option});
    QCOMPARE(run.exitCode, int(cli::ExitAccepted));
    QVERIFY2(run.out.contains(shown), run.out.constData());
    QVERIFY(m_router->requests().isEmpty());
}

void TestCli::maskedUrl_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("masked");
    QTest::newRow("the router address hides the password between colon and at sign")
        << "http://admin:p%40ss%3A@127.0.0.1:80/doc/syslog.htm"
        << "http://admin:***@127.0.0.1:80/doc/syslog.htm";
    QTest::newRow("an at sign left unencoded in the password is hidden with it")
        << "http://admin:p@ss@127.0.0.1/x"
        << "http://admin:***@127.0.0.1/x";
    QTest::newRow("an empty password has nothing to hide") << "http://admin:@127.0.0.1:80/doc/syslog.htm"
                                                           << "http://admin:@127.0.0.1:80/doc/syslog.htm";
    QTest::newRow("a port is not a password") << "http://127.0.0.1:8080/a@b"
                                              << "http://127.0.0.1:8080/a@b";
    QTest::newRow("the update hides the password value and keeps the rest as sent")
        << "http://h/dyn.asp?username=al%20ice&password=s%26t&hostname=h&myip=1.2.3.4"
        << "http://h/dyn.asp?username=al%20ice&password=***&hostname=h&myip=1.2.3.4";
    QTest::newRow("a token in the service URL's own query is hidden too")
        << "https://h/u?Token=abc?username=a&password=p&myip=1"
        << "https://h/u?Token=***?username=a&password=***&myip=1";
    QTest::newRow("a secret after a second question mark is found") << "https://h/u?x=1?key=k&password=p"
                                                                    << "https://h/u?x=1?key=***&password=***";
    QTest::newRow("a fragment ends the query") << "http://h/?pwd=a#b&c"
                                               << "http://h/?pwd=***#b&c";
}

void TestCli::maskedUrl()
{
    QFETCH(QString, url);
    QTEST(cli::maskedUrl(url), "masked");
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
