// The steps of a check that need no network: the router's page address, the
// WAN address found in a page's text, the update address, and the verdict on
// the provider's answer.
#include "check/outcome.h"
#include "check/routerurl.h"
#include "check/updateurl.h"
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
    void routerUrlCarriesTheTypedCredentials_data();
    void routerUrlCarriesTheTypedCredentials();
    void routerLogPageIsRecognisedByItsAddress_data();
    void routerLogPageIsRecognisedByItsAddress();
    void wanAddress_data();
    void wanAddress();
    void updateUrl_data();
    void updateUrl();
    void updateUrlDeliversEveryFieldAsTyped_data();
    void updateUrlDeliversEveryFieldAsTyped();
    void onlyTheExactDoneStatusMarksAFinishedPage_data();
    void onlyTheExactDoneStatusMarksAFinishedPage();
    void serviceAnswerIsRecognisedByItsAddress_data();
    void serviceAnswerIsRecognisedByItsAddress();
    void answerVerdict_data();
    void answerVerdict();
};

void TestCheckSteps::routerUrl_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");

    QTest::newRow("an empty password leaves nothing between the colon and the at sign")
        << ""
        << "10.0.0.2"
        << "http://admin:@10.0.0.2:80/doc/syslog.htm";
    QTest::newRow("a plain password goes in as it is")
        << "Secret-1.2_3~"
        << "192.0.2.1"
        << "http://admin:Secret-1.2_3~@192.0.2.1:80/doc/syslog.htm";
    QTest::newRow("a host name as the address goes in as typed")
        << "pw"
        << "router.example.net"
        << "http://admin:pw@router.example.net:80/doc/syslog.htm";
    QTest::newRow("characters that would break the address are percent-encoded")
        << "p@ss:w/rd#?%1 x"
        << "10.0.0.2"
        << "http://admin:p%40ss%3Aw%2Frd%23%3F%251%20x@10.0.0.2:80/doc/syslog.htm";
    QTest::newRow("letters beyond ASCII are encoded as UTF-8")
        << "pässwörd"
        << "10.0.0.2"
        << "http://admin:p%C3%A4ssw%C3%B6rd@10.0.0.2:80/doc/syslog.htm";
}

void TestCheckSteps::routerUrl()
{
    QFETCH(QString, password);
    QFETCH(QString, address);
    QFETCH(QString, expected);
    QCOMPARE(routerLogUrl(password, address), expected);
}

void TestCheckSteps::routerUrlCarriesTheTypedCredentials_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("empty") << "";
    QTest::newRow("at sign and colon") << "a@b:c";
    QTest::newRow("slash, hash and question mark") << "x/y#z?w";
    QTest::newRow("percent sign that looks like an escape") << "100%41";
    QTest::newRow("spaces and plus") << " a + b ";
    QTest::newRow("non-ASCII") << "Zürich€";
}

void TestCheckSteps::routerUrlCarriesTheTypedCredentials()
{
    // What a browser makes of the address must be exactly the typed password
    // for the user admin, on the typed host, port 80, the log page.
    QFETCH(QString, password);
    const QUrl url(routerLogUrl(password, QStringLiteral("192.0.2.1")), QUrl::StrictMode);
    QVERIFY2(url.isValid(), qPrintable(url.errorString()));
    QCOMPARE(url.userName(), QStringLiteral("admin"));
    QCOMPARE(url.password(QUrl::FullyDecoded), password);
    QCOMPARE(url.host(), QStringLiteral("192.0.2.1"));
    QCOMPARE(url.port(), 80);
    QCOMPARE(url.path(), QStringLiteral("/doc/syslog.htm"));
    QVERIFY(!url.hasQuery());
    QVERIFY(!url.hasFragment());
}

void TestCheckSteps::routerLogPageIsRecognisedByItsAddress_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("isLogPage");
    QTest::newRow("the router's log page") << "http://admin:pw@10.0.0.2:80/doc/syslog.htm" << true;
    QTest::newRow("the word in other letter case") << "http://192.0.2.1/SysLog.HTM" << true;
    QTest::newRow("the word anywhere in the address") << "http://192.0.2.1/x?page=syslog" << true;
    QTest::newRow("an empty address") << "" << false;
    QTest::newRow("the provider's answer") << "http://ddns.example.net/dyn.asp?myip=192.0.2.1" << false;
    QTest::newRow("the empty page") << "about:blank" << false;
}

void TestCheckSteps::routerLogPageIsRecognisedByItsAddress()
{
    QFETCH(QString, url);
    QFETCH(bool, isLogPage);
    QCOMPARE(isRouterLogUrl(url), isLogPage);
}

void TestCheckSteps::wanAddress_data()
{
    QTest::addColumn<QString>("pageText");
    QTest::addColumn<std::optional<QString>>("expected");
    const std::optional<QString> none;

    QTest::newRow("a dotted address and a line break")
        << "Jan 1 kernel: up\r\nJan 1 WAN IP is 203.0.113.7\r\nJan 1 done\r\n"
        << std::optional<QString>("203.0.113.7");
    QTest::newRow("the marker in lower case") << "wan ip is 198.51.100.2\r\n"
                                              << std::optional<QString>("198.51.100.2");
    QTest::newRow("the marker in mixed case") << "Wan Ip Is 198.51.100.2\r\n"
                                              << std::optional<QString>("198.51.100.2");
    QTest::newRow("text after the address on its line stays with it")
        << "WAN IP is 203.0.113.7 (DHCP)\r\n"
        << std::optional<QString>("203.0.113.7 (DHCP)");
    QTest::newRow("spaces around the address are kept") << "WAN IP is  203.0.113.7 \r\n"
                                                        << std::optional<QString>(" 203.0.113.7 ");
    QTest::newRow("only the first marker counts") << "WAN IP is 192.0.2.1\r\nWAN IP is 192.0.2.2\r\n"
                                                  << std::optional<QString>("192.0.2.1");
    QTest::newRow("a marker followed directly by a line break gives an empty address")
        << "WAN IP is \r\nWAN IP is 192.0.2.2\r\n"
        << std::optional<QString>("");
    QTest::newRow("a line feed alone does not end the address")
        << "WAN IP is 192.0.2.1\nnext line\r\n"
        << std::optional<QString>("192.0.2.1\nnext line");
    QTest::newRow("no marker") << "WAN IP: 192.0.2.1\r\n" << none;
    QTest::newRow("the marker without its space") << "WAN IP is\r\n192.0.2.1\r\n" << none;
    QTest::newRow("a marker with no line break after it") << "WAN IP is 192.0.2.1" << none;
    QTest::newRow("an empty page") << "" << none;
}

void TestCheckSteps::wanAddress()
{
    QFETCH(QString, pageText);
    QFETCH(std::optional<QString>, expected);
    QCOMPARE(extractWanAddress(pageText), expected);
}

void TestCheckSteps::updateUrl_data()
{
    QTest::addColumn<UpdateFields>("fields");
    QTest::addColumn<QString>("expected");

    QTest::newRow("every field empty leaves the fixed parts alone")
        << UpdateFields{} << "?username=&password=&hostname=&myip=";
    QTest::newRow("ordinary values")
        << UpdateFields{"http://ddns.example.net/dyn.asp", "alice", "s3cret", "home.example.net", "203.0.113.7"}
        << "http://ddns.example.net/dyn.asp?username=alice&password=s3cret&hostname=home.example.net"
           "&myip=203.0.113.7";
    QTest::newRow("an empty address still ends the request with myip=")
        << UpdateFields{"http://ddns.example.net/dyn.asp", "alice", "pw", "home.example.net", ""}
        << "http://ddns.example.net/dyn.asp?username=alice&password=pw&hostname=home.example.net&myip=";
    QTest::newRow("the service URL goes in as typed, even with a query of its own")
        << UpdateFields{"https://ddns.example.net/nic/update?system=dyndns", "a", "b", "c", "d"}
        << "https://ddns.example.net/nic/update?system=dyndns?username=a&password=b&hostname=c&myip=d";
    QTest::newRow("characters that would add or break parameters are encoded")
        << UpdateFields{"http://x.example/dyn.asp", "a&b=c", "p#1+2%3 4", "h?x", "203.0.113.7 (DHCP)"}
        << "http://x.example/dyn.asp?username=a%26b%3Dc&password=p%231%2B2%253%204&hostname=h%3Fx"
           "&myip=203.0.113.7%20%28DHCP%29";
    QTest::newRow("letters beyond ASCII are encoded as UTF-8")
        << UpdateFields{"http://x.example/dyn.asp", "jörg", "", "", ""}
        << "http://x.example/dyn.asp?username=j%C3%B6rg&password=&hostname=&myip=";
    QTest::newRow("a placeholder name typed in a value is not filled again")
        << UpdateFields{"http://x.example/dyn.asp", "varPass varHost", "secret", "varName", "varWANIP"}
        << "http://x.example/dyn.asp?username=varPass%20varHost&password=secret&hostname=varName&myip=varWANIP";
    QTest::newRow("a placeholder name inside the service URL is not filled either")
        << UpdateFields{"http://varName.example/varPass", "u", "p", "h", "a"}
        << "http://varName.example/varPass?username=u&password=p&hostname=h&myip=a";
    QTest::newRow("placeholder names in other letter case stay as they are")
        << UpdateFields{"http://x.example/dyn.asp", "VARPASS", "p", "VarHost", "a"}
        << "http://x.example/dyn.asp?username=VARPASS&password=p&hostname=VarHost&myip=a";
}

void TestCheckSteps::updateUrl()
{
    QFETCH(UpdateFields, fields);
    QFETCH(QString, expected);
    QCOMPARE(buildUpdateUrl(fields), expected);
}

void TestCheckSteps::updateUrlDeliversEveryFieldAsTyped_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("empty") << "";
    QTest::newRow("query syntax") << "a&b=c;d?e/f";
    QTest::newRow("hash, plus and percent") << "#+%41%";
    QTest::newRow("spaces") << "  two  spaces  ";
    QTest::newRow("non-ASCII") << "Grüße €";
    QTest::newRow("a placeholder name") << "varPass";
}

void TestCheckSteps::updateUrlDeliversEveryFieldAsTyped()
{
    // What the provider decodes from the query is exactly what was typed,
    // whichever field the text is in.
    QFETCH(QString, value);
    const UpdateFields fields{"http://ddns.example.net/dyn.asp", value, value + "1", value + "2", value + "3"};
    const QUrlQuery query(QUrl(buildUpdateUrl(fields)).query(QUrl::FullyEncoded));
    const auto decoded = [&](const QString& key) {
        // Providers decode "+" as a space; none is left in the query to confuse them.
        return query.queryItemValue(key, QUrl::FullyDecoded);
    };
    QCOMPARE(query.queryItems().size(), 4);
    QCOMPARE(decoded("username"), value);
    QCOMPARE(decoded("password"), value + "1");
    QCOMPARE(decoded("hostname"), value + "2");
    QCOMPARE(decoded("myip"), value + "3");
    QVERIFY(!buildUpdateUrl(fields).contains(QLatin1Char('+')));
}

void TestCheckSteps::onlyTheExactDoneStatusMarksAFinishedPage_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("done");
    QTest::newRow("Done") << "Done" << true;
    QTest::newRow("other letter case") << "done" << false;
    QTest::newRow("all capitals") << "DONE" << false;
    QTest::newRow("spaces around it") << " Done " << false;
    QTest::newRow("a longer status") << "Done loading" << false;
    QTest::newRow("a status while loading") << "Connecting to 127.0.0.1..." << false;
    QTest::newRow("empty") << "" << false;
}

void TestCheckSteps::onlyTheExactDoneStatusMarksAFinishedPage()
{
    QFETCH(QString, status);
    QFETCH(bool, done);
    QCOMPARE(isPageDoneStatus(status), done);
}

void TestCheckSteps::serviceAnswerIsRecognisedByItsAddress_data()
{
    QTest::addColumn<QString>("documentUrl");
    QTest::addColumn<QString>("serviceUrl");
    QTest::addColumn<bool>("isAnswer");
    const QString service = QStringLiteral("http://ddns.example.net/dyn.asp");
    QTest::newRow("the update address") << service + "?username=a&myip=192.0.2.1" << service << true;
    QTest::newRow("the service URL typed in other letter case")
        << service + "?myip=192.0.2.1" << "HTTP://DDNS.Example.NET/Dyn.asp" << true;
    QTest::newRow("the router's page") << "http://admin:pw@127.0.0.1:80/doc/syslog.htm" << service << false;
    QTest::newRow("the empty page") << "about:blank" << service << false;
    QTest::newRow("an empty service URL matches nothing") << "about:blank" << "" << false;
    QTest::newRow("an all-blank service URL matches nothing") << "http://a.example/ ?x" << "  	 " << false;
}

void TestCheckSteps::serviceAnswerIsRecognisedByItsAddress()
{
    QFETCH(QString, documentUrl);
    QFETCH(QString, serviceUrl);
    QFETCH(bool, isAnswer);
    QCOMPARE(isServiceAnswer(documentUrl, serviceUrl), isAnswer);
}

void TestCheckSteps::answerVerdict_data()
{
    QTest::addColumn<QString>("pageText");
    QTest::addColumn<UpdateOutcome>("outcome");
    QTest::addColumn<QString>("message");
    const QString received = QStringLiteral("The IP has been received");
    const QString error = QStringLiteral("Error in sending IP");
    QTest::newRow("the success phrase") << "Host updated successfully." << UpdateOutcome::Accepted << received;
    QTest::newRow("the success phrase in other letter case")
        << "UPDATED SUCCESSFULLY" << UpdateOutcome::Accepted << received;
    QTest::newRow("an answer without the phrase") << "good 203.0.113.7" << UpdateOutcome::NotAccepted << error;
    QTest::newRow("the phrase broken across lines")
        << "updated\r\nsuccessfully" << UpdateOutcome::NotAccepted << error;
    QTest::newRow("an empty answer") << "" << UpdateOutcome::NotAccepted << error;
}

void TestCheckSteps::answerVerdict()
{
    QFETCH(QString, pageText);
    QFETCH(UpdateOutcome, outcome);
    QFETCH(QString, message);
    QCOMPARE(judgeAnswer(pageText), outcome);
    QCOMPARE(outcomeMessage(outcome), message);
}

QTEST_GUILESS_MAIN(TestCheckSteps)
#include "tst_checksteps.moc"
