// parlowen-check run in-process: the exit code each outcome ends in, the runs
// that load nothing, the dry run, the passwords kept out of its output, the
// service URL's own query and --page-text. support/clifixture serves its
// router and provider.
#include "cli/checkcommand.h"
#include "settings/settingkeys.h"
#include "sim/upnpgateway.h"
#include "support/clifixture.h"
#include "support/secretforms.h"
#include "web/loaderror.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <optional>

#include <sys/stat.h>

using namespace parlowen;
using namespace std::chrono_literals;
using namespace parlowen::test;
using sim::FakeHttpServer;

class TestCli : public CliFixture {
    Q_OBJECT
private slots:
    void aCheckEndsInTheExitCodeOfItsOutcome_data();
    void aCheckEndsInTheExitCodeOfItsOutcome();
    void runsThatLoadNothing_data();
    void runsThatLoadNothing();
    void aDryRunShowsTheUpdateAndSendsNothing();
    void passwordsStaySecretInEveryOutcome_data();
    void passwordsStaySecretInEveryOutcome();
    void aServiceUrlWithAndWithoutAQueryOfItsOwn_data();
    void aServiceUrlWithAndWithoutAQueryOfItsOwn();
    void pageTextIsExactlyWhatTheCheckReads_data();
    void pageTextIsExactlyWhatTheCheckReads();
};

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
    const QByteArray hidden = "<style>p:state(stale){display:none}</style><p>WAN IP is 198.51.100.1</p><p>more</p>";
    row("a line a rule not read may hide is left for the router's services", 200, hidden, 200, good, 0,
        "UPnP: WAN address \"198.51.100.20\"", "198.51.100.20");
    row("without them, nothing is sent, and what keeps them from being asked is named", 200, hidden, 200, good,
        2, "may be one the page hides, so its address is not sent. Turn on the router's UPnP or NAT-PMP "
           "service and let the check ask it", "198.51.100.20", {"--no-upnp"});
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
    row("an --ipv6 that is none of its values", {"--ipv6=maybe"}, -1, "",
        "parlowen-check: --ipv6 takes yes, only or no, not \"maybe\"." + help);
    // A line of its own after the host's, as a user adds it.
    row("an IPv6= that is none of its values", {}, int(Setting::Host), "home.example.net\r\nIPv6=maybe",
        "IPv6=maybe in [DNS settings] is none of the values it takes");
    const QString unknownProvider = "Parlowen knows how to send an IPv6 address only to the providers of its "
                                    "table; 127.0.0.1 is not one of them.";
    row("--ipv6 for a provider of no row", {"--ipv6=yes"}, -1, "", unknownProvider);
    row("--ipv6 stands for the key, whatever the key says", {"--ipv6=only"}, int(Setting::Host),
        "home.example.net\r\nIPv6=maybe", unknownProvider);
    row("--page-text sends nothing, so takes no --ipv6", {"--page-text", "--ipv6=yes"}, -1, "",
        "--page-text shows a page and runs no check");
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
    row("a saved page's sheet that is not there is skipped, with a line that says so", file,
        "<link rel=stylesheet href=missing.css><p>WAN IP is 203.0.113.7", 0, "WAN IP is 203.0.113.7",
        "/missing.css not read: it could not be loaded; the page is read without it.");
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
    // The router's sheets, as the check reads its page: /doc/hide.css hides
    // ".old"; chain.css imports imports.css, which imports hide.css.
    const QStringList router{"--page-text", "--settings", "{settings}"};
    const QByteArray lines = "<p class=old>WAN IP is 198.51.100.1<p>WAN IP is 203.0.113.7<p>end";
    const QByteArray applied = "WAN IP is 203.0.113.7\r\n\r\nend",
                     bothLines = "WAN IP is 198.51.100.1\r\n\r\n" + applied;
    row("a sheet linked without the page's :80 is the router's", router,
        "<link rel=stylesheet href=http://127.0.0.1/doc/hide.css>" + lines, 0, applied,
        "WAN address \"203.0.113.7\"");
    row("imports chained, each the router's", router, "<link rel=stylesheet href=chain.css>" + lines, 0,
        applied, "WAN address \"203.0.113.7\"");
    // A sheet a browser would have read leaves the line it may hide in doubt.
    const auto notRead = [](const char* sheet, const char* why, bool browserReadsIt = false) {
        return QStringLiteral("Warning: Router page: style sheet http://127.0.0.1/doc/%1 not read: %2; the page "
                              "is read without it.\nPage: HTTP 200, %3")
            .arg(sheet, why,
                 browserReadsIt ? "no WAN address: the page uses style rules Parlowen cannot read"
                                : "WAN address \"198.51.100.1\"");
    };
    row("a sheet the router does not have is skipped, with a line that says so", router,
        "<link rel=stylesheet href=none.css>" + lines, 0, bothLines,
        notRead("none.css", "it could not be loaded"));
    row("a sheet that never comes is skipped in its own time", router,
        "<link rel=stylesheet href=silent.css>" + lines, 0, bothLines,
        notRead("silent.css", "it took too long to load", true));
    row("a sheet over a sheet's size is skipped", router, "<link rel=stylesheet href=big.css>" + lines, 0,
        bothLines, notRead("big.css", "it is larger than a page's style sheet may be", true));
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
        const QByteArray hide = ".old{display:none}";
        m_router->setRoute("/doc/hide.css", {.contentType = "text/css", .body = hide});
        m_router->setRoute("/doc/chain.css", {.contentType = "text/css", .body = "@import 'imports.css';"});
        m_router->setRoute("/doc/imports.css", {.contentType = "text/css", .body = "@import url(hide.css);"});
        m_router->setRoute("/doc/none.css", {.status = 404, .body = hide});
        m_router->setRoute("/doc/silent.css", {.neverAnswer = true});
        m_router->setRoute("/doc/big.css",
                           {.contentType = "text/css", .body = hide + QByteArray(5 << 20, ' ')});
        // The sheets' share of the load's time, made short: the load's own is far.
        m_limits.sheetTimeout = 300ms;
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

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
