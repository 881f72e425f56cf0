// The steps of a check that need no network: the settings checked before a
// load, the router's page address, the WAN address found in a page's text or
// the reason there is none, the update address, and the verdict on the
// provider's answer.
#include "check/examplesettings.h"
#include "check/fieldproblem.h"
#include "check/outcome.h"
#include "check/routerpage.h"
#include "check/routerurl.h"
#include "check/updateurl.h"
#include "check/upnpanswer.h"
#include "check/wanaddress.h"

#include <QTest>
#include <QUrl>
#include <QUrlQuery>

using namespace parlowen;

class TestCheckSteps : public QObject {
    Q_OBJECT
private slots:
    void routerUrl_data();
    void routerUrl();
    void pagesAndAnswersAreRecognised();
    void providersAnswersAreJudged_data();
    void providersAnswersAreJudged();
    void routerAddressIsAHostAndNothingMore_data();
    void routerAddressIsAHostAndNothingMore();
    void serviceUrlProblems_data();
    void serviceUrlProblems();
    void examplesAreNamesNoProviderAnswersUnder_data();
    void examplesAreNamesNoProviderAnswersUnder();
    void theFieldsToFillAreTheExamplesAndTheEmptyOnes_data();
    void theFieldsToFillAreTheExamplesAndTheEmptyOnes();
    void reasonForNoAddress_data();
    void reasonForNoAddress();
    void wanAddress_data();
    void wanAddress();
    void updateUrl_data();
    void updateUrl();
    void updateUrlDeliversEveryFieldAsTyped_data();
    void updateUrlDeliversEveryFieldAsTyped();
};

void TestCheckSteps::routerUrl_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");
    const auto row = [](const char* name, const QString& password, const QString& address,
                        const QString& url) {
        QTest::newRow(name) << password << address << url;
    };
    row("an empty password leaves nothing between the colon and the at sign", "", "10.0.0.2",
        "http://admin:@10.0.0.2:80/doc/syslog.htm");
    row("unreserved characters and a host name go in as typed", "Secret-1.2_3~", "router.example.net",
        "http://admin:Secret-1.2_3~@router.example.net:80/doc/syslog.htm");
    row("characters that would break the address are percent-encoded", "p@ss:w/rd#?%41 +x", "10.0.0.2",
        "http://admin:p%40ss%3Aw%2Frd%23%3F%2541%20%2Bx@10.0.0.2:80/doc/syslog.htm");
    row("letters beyond ASCII are encoded as UTF-8", "pässwörd", "10.0.0.2",
        "http://admin:p%C3%A4ssw%C3%B6rd@10.0.0.2:80/doc/syslog.htm");
}

void TestCheckSteps::routerUrl()
{
    QFETCH(QString, password);
    QFETCH(QString, address);
    const QString built = routerLogUrl(password, address);
    QTEST(built, "expected");
    // What a browser makes of it is exactly the typed password for admin.
    const QUrl url(built, QUrl::StrictMode);
    QVERIFY2(url.isValid(), qPrintable(url.errorString()));
    QCOMPARE(url.userName(), QStringLiteral("admin"));
    QCOMPARE(url.password(QUrl::FullyDecoded), password);
    QCOMPARE(url.host(), address);
    QCOMPARE(url.path(), QStringLiteral("/doc/syslog.htm"));
    QVERIFY(!url.hasQuery() && !url.hasFragment());
}

void TestCheckSteps::pagesAndAnswersAreRecognised()
{
    QVERIFY(isRouterLogUrl("http://admin:pw@10.0.0.2:80/doc/syslog.htm"));
    QVERIFY(isRouterLogUrl("http://192.0.2.1/SysLog.HTM"));
    QVERIFY(!isRouterLogUrl("http://ddns.example.net/dyn.asp?myip=192.0.2.1"));
    QVERIFY(!isRouterLogUrl("about:blank"));
    // Only the exact "Done" marks a finished page.
    QVERIFY(isPageDoneStatus("Done"));
    for (const char* status : {"done", " Done ", "Done loading"})
        QVERIFY2(!isPageDoneStatus(status), status);

    const QString service = QStringLiteral("http://ddns.example.net/dyn.asp");
    QVERIFY(isServiceAnswer(service + "?username=a&myip=192.0.2.1", service));
    QVERIFY(isServiceAnswer(service + "?myip=192.0.2.1", "HTTP://DDNS.Example.NET/Dyn.asp"));
    QVERIFY(!isServiceAnswer("http://admin:pw@127.0.0.1:80/doc/syslog.htm", service));
    // A blank service URL is found in many an address, yet names no answer.
    QVERIFY(!isServiceAnswer("about:blank", ""));
    QVERIFY(!isServiceAnswer("http://a.example/?x=a \t b", " \t "));
}

void TestCheckSteps::providersAnswersAreJudged_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("loadError");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("reason"); // a part of it
    const auto row = [](const char* name, const QString& answer, bool accepted, const QString& reason = {},
                        int status = 200, const QString& loadError = {}) {
        QTest::newRow(name) << answer << status << loadError << accepted << reason;
    };
    const QString noYes = "does not say that the update was accepted";
    row("the success phrase", "Host updated successfully.", true);
    row("the success phrase in capitals", "UPDATED SUCCESSFULLY", true);
    row("the success phrase broken over two lines", "updated\r\nsuccessfully", false, noYes);
    row("dyndns2 good with the address", "good 203.0.113.7", true);
    row("dyndns2 nochg with the address", "nochg 203.0.113.7", true);
    row("good after white space and before a colon", "\r\n  good: 203.0.113.7", true);
    row("good in capitals", "GOOD 203.0.113.7", true);
    row("goodbye is another word", "goodbye", false, noYes);
    row("good as the second word", "not good", false, noYes);
    row("good on a later line", "notice\r\ngood 203.0.113.7", false, noYes);
    row("an empty answer", "", false, noYes);
    row("badauth is a named refusal", "badauth", false,
        "refused the update: badauth (wrong user name or password). Check both");
    row("nohost", "nohost", false, "nohost (the host name is not in this account). Check the host name");
    row("notfqdn", "notfqdn", false, "notfqdn (the host name is not a full domain name). Give the whole");
    row("abuse", "abuse", false, "abuse (the host name is blocked for too many updates). Unblock it");
    row("badagent", "badagent", false, "badagent (the provider does not accept this program's requests)");
    row("dnserr", "dnserr", false, "dnserr (a DNS error on the provider's side). Try again later.");
    row("911", "911", false, "911 (the provider has a problem). Wait at least half an hour");
    row("a refusal code inside a longer word is no refusal", "badauthority", false, noYes);
    row("the success phrase wins over a code", "badauth, then updated successfully", true);
    row("an error page", "<h1>Internal error</h1>", false, "an error page (HTTP 500)", 500);
    row("too many requests says to wait", "<h1>Slow down</h1>", false, "(HTTP 429). Wait a while", 429);
    row("a busy provider says to try later", "", false, "(HTTP 503). Try again later", 503);
    row("an error page that names a code says the code", "badauth", false, "badauth (wrong", 401);
    row("an error page that says yes is taken at its word", "updated successfully", true, {}, 500);
    row("a redirect that was not followed", "", false, "an error page (HTTP 302)", 302);
    row("no answer at all", "", false, "did not arrive. The provider took too long", 0,
        "The provider took too long to answer. Try again later.");
    // A load that failed shows the browser's own error page, whatever it says.
    row("an error document never counts as yes", "updated successfully", false, "did not arrive", 0,
        "The provider refused the connection: nothing answers at this address and port.");
}

void TestCheckSteps::providersAnswersAreJudged()
{
    QFETCH(QString, answer);
    QFETCH(int, status);
    QFETCH(QString, loadError);
    QFETCH(bool, accepted);
    QFETCH(QString, reason);
    const AnswerJudgement judgement = judgeAnswer({status, loadError, answer});
    QCOMPARE(judgement.outcome == UpdateOutcome::Accepted, accepted);
    QCOMPARE(judgement.reason.isEmpty(), accepted);
    QVERIFY2(judgement.reason.contains(reason), qPrintable(judgement.reason));
    QCOMPARE(outcomeMessage(judgement.outcome),
             accepted ? QStringLiteral("The IP has been received") : QStringLiteral("Error in sending IP"));
}

void TestCheckSteps::routerAddressIsAHostAndNothingMore_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<std::optional<FieldProblem>>("problem");
    const std::optional<FieldProblem> fine;
    const std::optional<FieldProblem> notAHost = FieldProblem::RouterAddressNotAHost;
    QTest::newRow("a dotted IPv4 address") << "10.0.0.2" << fine;
    QTest::newRow("a host name") << "router.example.net" << fine;
    QTest::newRow("a single-label host name with a hyphen") << "fritz-box" << fine;
    QTest::newRow("a host name ending in a dot") << "router.example.net." << fine;
    QTest::newRow("an IPv6 address in brackets") << "[fd00::1]" << fine;
    QTest::newRow("empty") << "" << std::optional(FieldProblem::RouterAddressEmpty);
    QTest::newRow("spaces only") << "  " << std::optional(FieldProblem::RouterAddressEmpty);
    QTest::newRow("a path that climbs out, a query and a fragment") << "127.0.0.1/../../x?y#z" << notAHost;
    QTest::newRow("a port and the provider's path") << "127.0.0.1:8080/dyn.asp?" << notAHost;
    QTest::newRow("a port alone") << "10.0.0.2:8080" << notAHost;
    QTest::newRow("user-info") << "evil@10.0.0.2" << notAHost;
    QTest::newRow("a fragment") << "10.0.0.2#x" << notAHost;
    QTest::newRow("a query") << "10.0.0.2?x" << notAHost;
    QTest::newRow("a space inside") << "10.0.0 .2" << notAHost;
    QTest::newRow("a space after") << "10.0.0.2 " << notAHost;
    QTest::newRow("an IPv6 address without brackets") << "fd00::1" << notAHost;
    QTest::newRow("an IPv6 address with a zone") << "[fe80::1%eth0]" << notAHost;
    QTest::newRow("brackets around no IPv6 address") << "[10.0.0.2]" << notAHost;
    QTest::newRow("a number out of range") << "10.0.0.256" << notAHost;
    QTest::newRow("five numbers") << "10.0.0.2.5" << notAHost;
    QTest::newRow("a label starting with a hyphen") << "-router.example" << notAHost;
    QTest::newRow("an empty label") << "router..example" << notAHost;
    QTest::newRow("a scheme") << "http://10.0.0.2" << notAHost;
}

void TestCheckSteps::routerAddressIsAHostAndNothingMore()
{
    QFETCH(QString, address);
    QTEST(routerAddressProblem(address), "problem");
}

void TestCheckSteps::serviceUrlProblems_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<std::optional<FieldProblem>>("problem");
    const std::optional<FieldProblem> fine;
    QTest::newRow("http") << "http://203.0.113.5/dyn.asp" << fine;
    QTest::newRow("https with a query of its own") << "https://www.duckdns.org/update?token=abc" << fine;
    QTest::newRow("loopback, as the tests and the demo use it") << "http://127.0.0.1:8080/dyn.asp" << fine;
    const std::optional<FieldProblem> example = FieldProblem::ServiceUrlUnderExampleName;
    QTest::newRow("the example the window starts with") << "http://ddns.example.net/dyn.asp" << example;
    QTest::newRow("example.com itself, in capitals, with a final dot") << "HTTPS://EXAMPLE.COM./u" << example;
    QTest::newRow("blank") << " " << std::optional(FieldProblem::ServiceUrlEmpty);
    QTest::newRow("not a web address")
        << "ftp://ddns.example.net/d" << std::optional(FieldProblem::ServiceUrlNotWebAddress);
    QTest::newRow("a fragment") << "http://ddns.example.net/dyn.asp#x"
                                << std::optional(FieldProblem::ServiceUrlHasFragment);
    QTest::newRow("a fragment after a query")
        << "http://ddns.example.net/dyn.asp?x=1#" << std::optional(FieldProblem::ServiceUrlHasFragment);
}

void TestCheckSteps::serviceUrlProblems()
{
    QFETCH(QString, url);
    QTEST(serviceUrlProblem(url), "problem");
}

void TestCheckSteps::examplesAreNamesNoProviderAnswersUnder_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("example");
    QTest::newRow("example.net") << "example.net" << true;
    QTest::newRow("a name under example.org") << "ddns.Example.ORG" << true;
    QTest::newRow("a name under example.com, with the final dot") << "a.b.example.com." << true;
    QTest::newRow("a name ending in .test") << "provider.test" << true;
    QTest::newRow("a name ending in .invalid") << "x.INVALID" << true;
    QTest::newRow("a name ending in .example") << "dyn.example" << true;
    QTest::newRow("a name that only ends in the same letters") << "myexample.net" << false;
    QTest::newRow("example.net further down a real name") << "example.net.dedyn.io" << false;
    QTest::newRow("a provider's name") << "www.duckdns.org" << false;
    QTest::newRow("a single label test, as a LAN may name a host") << "test" << false;
    QTest::newRow("localhost") << "localhost" << false;
    QTest::newRow("loopback") << "127.0.0.1" << false;
    QTest::newRow("an IPv6 address") << "::1" << false;
    QTest::newRow("a final dot alone") << "." << false;
}

void TestCheckSteps::examplesAreNamesNoProviderAnswersUnder()
{
    QFETCH(QString, host);
    QTEST(isExampleName(host), "example");
}

void TestCheckSteps::theFieldsToFillAreTheExamplesAndTheEmptyOnes_data()
{
    QTest::addColumn<CheckSettings>("settings");
    QTest::addColumn<QStringList>("named"); // the start of each line, in order
    const CheckSettings untouched = exampleSettings();
    QTest::newRow("untouched: the router address too")
        << untouched
        << QStringList{"Router Admin Password:", "Router IP:", "Service URL:", "User Name:", "Password:", "Hostname:"};
    // 10.0.0.2 may be the user's router, once anything else is theirs.
    CheckSettings routerPassword = untouched;
    routerPassword.routerPassword = "rpw";
    QTest::newRow("a router password typed")
        << routerPassword << QStringList{"Service URL:", "User Name:", "Password:", "Hostname:"};
    CheckSettings filledIn{"rpw", "10.0.0.2", "http://ddns.example.com/u", "alice", "spw", "home.dedyn.io"};
    QTest::newRow("all but the Service URL filled in") << filledIn << QStringList{"Service URL:"};
    filledIn.host = " ";
    QTest::newRow("a host of blanks") << filledIn << QStringList{"Service URL:", "Hostname:"};
    filledIn.host = "home.lab.test";
    QTest::newRow("a host under .test") << filledIn << QStringList{"Service URL:", "Hostname:"};
}

void TestCheckSteps::theFieldsToFillAreTheExamplesAndTheEmptyOnes()
{
    QFETCH(CheckSettings, settings);
    QFETCH(QStringList, named);
    QStringList lines;
    for (const FieldToFill& field : fieldsToFill(settings))
        lines << field.words;
    QCOMPARE(lines.size(), named.size());
    for (qsizetype i = 0; i < named.size(); ++i)
        QVERIFY2(lines[i].startsWith(named[i]), qPrintable(lines.join('\n')));
    const QString detail = examplesDetail(fieldsToFill(settings));
    QVERIFY(detail.contains("Service URL: your provider's update URL, from its page for update clients"));
}

void TestCheckSteps::reasonForNoAddress_data()
{
    QTest::addColumn<LoadedPage>("page");
    QTest::addColumn<QString>("reason"); // empty: an address is found
    // The router's UPnP service is asked only where the log page arrived
    // without an address; a wrong password or a dead router are not
    // mended by asking something else.
    QTest::addColumn<bool>("asksUpnp");
    const QString log = QStringLiteral("WAN IP is 203.0.113.7\r\n");
    QTest::newRow("a page with the address") << LoadedPage{200, {}, log} << QString() << false;
    QTest::newRow("a load error gives its own words")
        << LoadedPage{0, "The router took too long to answer.", {}}
        << "the router's page could not be loaded. The router took too long to answer." << false;
    QTest::newRow("a page too complex to read")
        << LoadedPage{200, "The page is too complex to read.", {}} << "could not be loaded" << false;
    QTest::newRow("a refused password")
        << LoadedPage{401, {}, "Unauthorized"} << "the router refused the password (HTTP 401)" << false;
    QTest::newRow("a forbidden page")
        << LoadedPage{403, {}, {}} << "the router refused the password (HTTP 403)" << false;
    QTest::newRow("no such page") << LoadedPage{404, {}, "Not Found"} << "the page was not found" << true;
    QTest::newRow("a 404 page that shows the line") << LoadedPage{404, {}, log} << QString() << false;
    QTest::newRow("another status") << LoadedPage{500, {}, {}} << "the router answered HTTP 500" << false;
    QTest::newRow("a redirect not followed")
        << LoadedPage{302, {}, {}} << "the router answered HTTP 302" << false;
    QTest::newRow("no marker") << LoadedPage{200, {}, "WAN IP: 203.0.113.7\r\n"}
                               << "the page has no \"WAN IP is \" line" << true;
    QTest::newRow("an empty page") << LoadedPage{204, {}, {}} << "the page has no \"WAN IP is \" line"
                                   << true;
    QTest::newRow("a marker on the last line")
        << LoadedPage{200, {}, "WAN IP is 203.0.113.7"} << "no line break ends it" << true;
    // Where a style rule not read might hide text: the marker starts at 6,
    // the address ends at 27, and the line break after it at 29.
    const QString line = QStringLiteral("Jan 1 WAN IP is 203.0.113.7\r\nnext\r\n");
    const QString hidden = QStringLiteral("may be one the page hides, so its address is not sent");
    const auto doubtful = [&](int status, std::vector<std::pair<qsizetype, qsizetype>> ranges,
                              bool wholePage) {
        return LoadedPage{status, {}, line, {}, DoubtfulText{std::move(ranges), wholePage}};
    };
    QTest::newRow("a rule not read may hide the address")
        << doubtful(200, {{10, 12}}, false) << hidden << true;
    QTest::newRow("or the line break that ends it") << doubtful(200, {{28, 33}}, false) << hidden << true;
    QTest::newRow("or any line of the page") << doubtful(200, {}, true) << hidden << true;
    QTest::newRow("text it may hide before the marker leaves the line trusted")
        << doubtful(200, {{0, 6}}, false) << QString() << false;
    QTest::newRow("and after its line break") << doubtful(200, {{29, 33}}, false) << QString() << false;
    QTest::newRow("a refused password still says so")
        << doubtful(401, {}, true) << "refused the password" << false;
}

void TestCheckSteps::reasonForNoAddress()
{
    QFETCH(LoadedPage, page);
    QFETCH(QString, reason);
    const std::optional<QString> why = whyNoAddress(page);
    QCOMPARE(why.has_value(), !reason.isEmpty());
    if (why)
        QVERIFY2(why->contains(reason), qPrintable(*why));
    QTEST(mayAskUpnp(page), "asksUpnp");
}

void TestCheckSteps::wanAddress_data()
{
    QTest::addColumn<QString>("pageText");
    QTest::addColumn<std::optional<QString>>("expected");
    const std::optional<QString> none;
    using Found = std::optional<QString>;
    QTest::newRow("an address ended by CR LF")
        << "Jan 1 kernel: up\r\nJan 1 WAN IP is 203.0.113.7\r\nJan 1 done\r\n"
        << Found("203.0.113.7");
    QTest::newRow("the marker in other letter case") << "wan ip is 198.51.100.2\r\n" << Found("198.51.100.2");
    QTest::newRow("spaces and text after the address on its line stay with it")
        << "WAN IP is  203.0.113.7 (DHCP)\r\n"
        << Found(" 203.0.113.7 (DHCP)");
    QTest::newRow("only the first marker counts") << "WAN IP is 192.0.2.1\r\nWAN IP is 192.0.2.2\r\n"
                                                  << Found("192.0.2.1");
    QTest::newRow("a first marker followed directly by CR LF gives an empty address")
        << "WAN IP is \r\nWAN IP is 192.0.2.2\r\n"
        << Found("");
    QTest::newRow("a line feed alone does not end the address") << "WAN IP is 192.0.2.1\nnext line\r\n"
                                                                << Found("192.0.2.1\nnext line");
    QTest::newRow("a Turkish page's lower case") << QStringLiteral("wan \u0131p \u0131s 203.0.113.7\r\n")
                                                 << Found("203.0.113.7");
    QTest::newRow("a Turkish page's upper case") << QStringLiteral("WAN \u0130P \u0130S 203.0.113.7\r\n")
                                                 << Found("203.0.113.7");
    QTest::newRow("a near miss before the marker") << "WAN IX is 1\r\nwan ip is 192.0.2.1\r\n"
                                                   << Found("192.0.2.1");
    QTest::newRow("every letter in its own case") << "wAn Ip iS 192.0.2.3\r\n" << Found("192.0.2.3");
    QTest::newRow("a long s is an s") << QStringLiteral("WAN IP i\u017f 192.0.2.4\r\n") << Found("192.0.2.4");
    QTest::newRow("near misses in every letter of WAN")
        << "VAN IP is 1\r\nWBN IP is 2\r\nWAM IP is 3\r\nWAN\tIP is 4\r\nWAN IP is 192.0.2.5\r\n"
        << Found("192.0.2.5");
    QTest::newRow("fullwidth letters are other letters")
        << QStringLiteral("\uff37\uff21\uff2e IP is 192.0.2.6\r\n") << none;
    QTest::newRow("a no-break space is not the marker's space")
        << QStringLiteral("WAN\u00a0IP is 192.0.2.7\r\n") << none;
    QTest::newRow("the marker cut off at the end") << "x WAN IP i" << none;
    QTest::newRow("dotless letters only for the i") << QStringLiteral("W\u0131N IP is 192.0.2.1\r\n") << none;
    QTest::newRow("no marker") << "WAN IP: 192.0.2.1\r\n" << none;
    QTest::newRow("the marker without its space") << "WAN IP is\r\n192.0.2.1\r\n" << none;
    QTest::newRow("a marker with no CR LF after it") << "WAN IP is 192.0.2.1" << none;
    QTest::newRow("an empty page") << "" << none;
}

void TestCheckSteps::wanAddress()
{
    QFETCH(QString, pageText);
    QTEST(extractWanAddress(pageText), "expected");
}

void TestCheckSteps::updateUrl_data()
{
    QTest::addColumn<UpdateFields>("fields");
    QTest::addColumn<QString>("expected");
    QTest::newRow("every field empty leaves the fixed parts alone")
        << UpdateFields{} << "?username=&password=&hostname=&myip=";
    QTest::newRow("ordinary values")
        << UpdateFields{"http://ddns.example.net/dyn.asp", "alice", "s3cret", "home.example.net",
                        "203.0.113.7"}
        << "http://ddns.example.net/dyn.asp?username=alice&password=s3cret&hostname=home.example.net"
           "&myip=203.0.113.7";
    QTest::newRow("a service URL with a query of its own is continued with an ampersand")
        << UpdateFields{"https://ddns.example.net/nic/update?system=dyndns", "a", "b", "c", "d"}
        << "https://ddns.example.net/nic/update?system=dyndns&username=a&password=b&hostname=c&myip=d";
    QTest::newRow("a service URL ending in a question mark needs no other")
        << UpdateFields{"https://ddns.example.net/update?", "a", "b", "c", "d"}
        << "https://ddns.example.net/update?username=a&password=b&hostname=c&myip=d";
    QTest::newRow("characters that would add or break parameters are encoded, a space as %20")
        << UpdateFields{"http://x.example/dyn.asp", "a&b=c", "p#1+2%3 4", "h?x", "203.0.113.7 (DHCP)"}
        << "http://x.example/dyn.asp?username=a%26b%3Dc&password=p%231%2B2%253%204&hostname=h%3Fx"
           "&myip=203.0.113.7%20%28DHCP%29";
    // Filled in one pass: neither the service URL nor a value filled in
    // earlier is searched for placeholders again.
    QTest::newRow("placeholder names typed in the fields are not filled")
        << UpdateFields{"http://varName.example/varPass", "varPass", "secret", "varWANIP", "varHost"}
        << "http://varName.example/varPass?username=varPass&password=secret&hostname=varWANIP&myip=varHost";
}

void TestCheckSteps::updateUrl()
{
    QFETCH(UpdateFields, fields);
    QTEST(buildUpdateUrl(fields), "expected");
}

void TestCheckSteps::updateUrlDeliversEveryFieldAsTyped_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("empty") << "";
    QTest::newRow("query syntax") << "a&b=c;d?e/f";
    QTest::newRow("hash, plus, percent and spaces") << "#+%41%  two  spaces ";
    QTest::newRow("non-ASCII") << "Grüße €";
    QTest::newRow("placeholder names in any letter case") << "varPass VARHOST";
}

void TestCheckSteps::updateUrlDeliversEveryFieldAsTyped()
{
    // What the provider decodes is exactly what was typed, in whichever field.
    QFETCH(QString, value);
    const UpdateFields fields{"http://ddns.example.net/dyn.asp", value, value + "1", value + "2",
                              value + "3"};
    const QString built = buildUpdateUrl(fields);
    const QUrlQuery query(QUrl(built).query(QUrl::FullyEncoded));
    QCOMPARE(query.queryItems().size(), 4);
    QCOMPARE(query.queryItemValue("username", QUrl::FullyDecoded), value);
    QCOMPARE(query.queryItemValue("password", QUrl::FullyDecoded), value + "1");
    QCOMPARE(query.queryItemValue("hostname", QUrl::FullyDecoded), value + "2");
    QCOMPARE(query.queryItemValue("myip", QUrl::FullyDecoded), value + "3");
    // Providers decode "+" as a space.
    QVERIFY(!built.contains(QLatin1Char('+')));
}

QTEST_GUILESS_MAIN(TestCheckSteps)
#include "tst_checksteps.moc"
