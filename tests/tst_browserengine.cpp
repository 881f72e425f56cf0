// The headless browser against fake servers on loopback.
#include "sim/fakehttpserver.h"
#include "support/cpuload.h"
#include "support/testcertificate.h"
#include "web/browserengine.h"

#include <QNetworkInterface>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTest>
#include <QUrl>

Q_DECLARE_METATYPE(parlowen::LoadError)
Q_DECLARE_METATYPE(parlowen::LoadPeer)
Q_DECLARE_METATYPE(parlowen::sim::FakeHttpServer::Auth)
Q_DECLARE_METATYPE(parlowen::sim::FakeResponse)
Q_DECLARE_METATYPE(parlowen::SkippedSheet)

using namespace parlowen;
using namespace parlowen::sim;
using namespace std::chrono_literals;
using Auth = FakeHttpServer::Auth;

// Compared through toString(): QTest cannot print a LoadError, since lookup
// finds parlowen::toString, which returns a QString.
#define COMPARE_ERROR(actual, expected) QCOMPARE(toString(actual), toString(expected))

namespace {

// The URL with "user:password@" before its host, the password encoded as the
// window encodes it; unchanged for an empty user.
QString withCredentials(const QString& url, const QString& user, const QString& password)
{
    if (user.isEmpty())
        return url;
    const qsizetype host = url.indexOf(QLatin1String("://")) + 3;
    return url.left(host) + user + ':' + QString::fromLatin1(QUrl::toPercentEncoding(password)) + '@' +
           url.mid(host);
}

// Ports 80 and 443 are served only where loopback is the only network, as in
// the private network namespace ctest runs these rows in.
bool onlyLoopbackHere()
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    return std::all_of(interfaces.cbegin(), interfaces.cend(), [](const QNetworkInterface& i) {
        return i.flags().testFlag(QNetworkInterface::IsLoopBack);
    });
}

// Only here may a load leave loopback: nothing it sends can go further.
bool inPrivateNetwork()
{
    return qEnvironmentVariableIsSet("PARLOWEN_PRIVATE_NETWORK") && onlyLoopbackHere();
}

// A whole answer as raw bytes: a status line, the given header lines, the body.
QByteArray rawAnswer(const QByteArray& headers, const QByteArray& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n" + headers + "\r\n" + body;
}

QByteArray withLength(const QByteArray& headers, const QByteArray& body)
{
    return rawAnswer(headers + "Content-Length: " + QByteArray::number(body.size()) + "\r\n", body);
}

// A log in a table, a row a line, of about bytes: a page that takes a
// while to read without being one the parse refuses.
QByteArray tableLog(qsizetype bytes)
{
    const QByteArray row = "<tr><td>Jan  1 00:00:01</td><td>kernel: eth0 link up, rx=1234</td></tr>\n";
    return "<table>" + row.repeated(bytes / row.size()) + "</table>";
}

// "<p>WAN IP is 192.0.2.7</p>" packed as gzip and as zlib ("deflate" in HTTP).
const QByteArray gzipPage = QByteArray::fromHex(
    "1f8b0800000000000203b329b00b77f453f00c50c82c5630b434d233d033d233b7d12fb00300c2599a061a000000");
const QByteArray deflatePage =
    QByteArray::fromHex("789cb329b00b77f453f00c50c82c5630b434d233d033d233b7d12fb003005bd2067e");

} // namespace

class TestBrowserEngine : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeHttpServer> m_server;
    std::unique_ptr<BrowserEngine> m_engine;
    QStringList m_events; // "complete <url>" and "status <text>", in order
    QString m_textWhenComplete;

    void makeEngine()
    {
        m_engine = std::make_unique<BrowserEngine>();
        m_events.clear();
        connect(m_engine.get(), &BrowserEngine::DocumentComplete, this, [this](const QString& url) {
            m_events << "complete " + url;
            m_textWhenComplete = document().body().innerText();
        });
        connect(m_engine.get(), &BrowserEngine::StatusTextChange, this,
                [this](const QString& text) { m_events << "status " + text; });
    }
    int done() const { return int(m_events.count("status Done")); }
    // What a window sees of finished loads.
    QStringList reports() const { return m_events.filter(QRegularExpression("^(complete |status Done)")); }
    QStringList reportsOf(const QString& url) const { return {"complete " + url, "status Done"}; }
    const HtmlDocument& document() const { return m_engine->Document(); }
    QString resolve(const QString& path) const { return path.startsWith('/') ? m_server->url(path) : path; }

private slots:
    void init()
    {
        m_server = std::make_unique<FakeHttpServer>();
        QVERIFY(m_server->listen());
        makeEngine();
    }
    void cleanup() { m_engine.reset(), m_server.reset(); }

    void reportsOnlyTheLastDocumentOnceThenDone_data()
    {
        QTest::addColumn<QString>("first"); // replaced at once by the second, unless empty
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        const auto row = [](const char* name, const char* first, const char* second, int status,
                            QString text) {
            QTest::newRow(name) << QString(first) << QString(second) << status << QString(text);
        };
        row("a page", "", "/page", 200, "WAN IP is 192.0.2.7");
        row("a whole gzip page is unpacked", "", "/gzip", 200, "WAN IP is 192.0.2.7");
        row("a whole deflate page is unpacked", "", "/deflate", 200, "WAN IP is 192.0.2.7");
        row("a Content-Length sent twice with one value", "", "/length-twice", 200, "WAN IP is 192.0.2.7");
        row("900 header lines, far past Qt's 100", "", "/many-headers", 200, "WAN IP is 192.0.2.7");
        row("an interim 100 Continue before the answer", "", "/continue", 200, "WAN IP is 192.0.2.7");
        // 403 is the first status Qt reports as a content error, not a transport one.
        row("a 403 shows the server's own page", "", "/forbidden", 403, "Router says: 403");
        row("a 500 shows the server's own page", "", "/broken", 500, "Router says: 500");
        row("a body of exactly the size limit", "", "/limit", 200, QString(1000, 'x'));
        row("a chunked body of exactly the size limit", "", "/limit-chunked", 200, QString(1000, 'x'));
        row("a slow page replaced by a fast one", "/slow", "/fast", 200, "fast page");
        row("a page replaced by about:blank", "/slow", "about:blank", 0, "");
        row("about:blank replaced before it was reported", "about:blank", "/fast", 200, "fast page");
        row("an invalid address replaced before it was reported", "nonsense", "/fast", 200, "fast page");
    }
    void reportsOnlyTheLastDocumentOnceThenDone()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(int, status);
        QFETCH(QString, text);
        m_server->setRoute("/page", {.body = "WAN IP is 192.0.2.7"});
        m_server->setRoute("/forbidden", {.status = 403, .body = "Router says: 403"});
        m_server->setRoute("/broken", {.status = 500, .body = "Router says: 500"});
        m_server->setRoute("/slow", {.body = "slow page", .delay = 300ms});
        m_server->setRoute("/gzip", {.body = gzipPage, .headers = {{"Content-Encoding", "gzip"}}});
        m_server->setRoute("/deflate", {.body = deflatePage, .headers = {{"Content-Encoding", "deflate"}}});
        m_server->setRoute("/length-twice",
                           {.raw = withLength("Content-Length: 19\r\n", "WAN IP is 192.0.2.7")});
        m_server->setRoute("/many-headers", {.raw = withLength(QByteArray("X-Filler: 1\r\n").repeated(900),
                                                               "WAN IP is 192.0.2.7")});
        m_server->setRoute("/continue",
                           {.raw = "HTTP/1.1 100 Continue\r\n\r\n" + withLength("", "WAN IP is 192.0.2.7")});
        m_server->setRoute("/fast", {.body = "fast page"});
        const QByteArray limit(1000, 'x');
        m_server->setRoute("/limit", {.contentType = "text/plain", .body = limit});
        m_server->setRoute("/limit-chunked",
                           {.contentType = "text/plain", .body = limit, .chunked = true, .chunkSize = 100});
        m_engine->setLimits({.maxBodyBytes = 1000});

        if (first.isEmpty()) {
            m_engine->Navigate(resolve(second));
        } else {
            m_engine->Navigate(resolve(first));
            m_engine->Navigate2(resolve(second));
        }
        QVERIFY2(m_events.isEmpty(), "nothing may be reported from inside the Navigate call");
        QTRY_COMPARE(done(), 1);
        QTest::qWait(600); // past the slow answer: a late report of the first load would show now
        QCOMPARE(reports(), reportsOf(resolve(second)));
        QCOMPARE(m_textWhenComplete, text);
        QCOMPARE(document().url(), resolve(second));
        QCOMPARE(document().httpStatus(), status);
        COMPARE_ERROR(document().loadError(), LoadError::None);
    }

    void followsRedirectsUpToTheLimit_data()
    {
        QTest::addColumn<int>("redirects");
        QTest::newRow("exactly the limit of redirects is followed") << 3;
        QTest::newRow("one redirect more than the limit fails") << 4;
    }
    void followsRedirectsUpToTheLimit()
    {
        QFETCH(int, redirects);
        m_engine->setLimits({.maxRedirects = 3});
        for (int i = 0; i < redirects; ++i) {
            const QString next = i + 1 == redirects ? "/final" : QStringLiteral("/hop%1").arg(i + 1);
            // Relative and absolute Location headers in turn.
            const QByteArray location = (i % 2 ? m_server->url(next) : next).toUtf8();
            m_server->setRoute(QStringLiteral("/hop%1").arg(i),
                               {.status = 302, .headers = {{"Location", location}}});
        }
        m_server->setRoute("/final", {.body = "arrived"});
        const QString url = m_server->url("/hop0?password=x");

        m_engine->Navigate(url);
        QTRY_COMPARE(done(), 1);
        QCOMPARE(reports(), reportsOf(url));
        QCOMPARE(document().url(), url);
        COMPARE_ERROR(document().loadError(), redirects > 3 ? LoadError::TooManyRedirects : LoadError::None);
        QCOMPARE(document().body().innerText() == "arrived", redirects <= 3);
        QCOMPARE(m_server->requests().size(), std::min(redirects, 3) + 1); // the 4th redirect is not followed
    }

    void trustsOnlyKnownCertificatesAndStaysOnHttps()
    {
        FakeHttpServer secure;
        secure.useTls(serverTls());
        QVERIFY(secure.listen());
        secure.setRoute("/ok", {.body = "secure page"});
        secure.setRoute("/down",
                        {.status = 302, .headers = {{"Location", m_server->url("/plain").toUtf8()}}});
        m_server->setRoute("/plain", {.body = "plain page"});

        m_engine->Navigate(secure.url("/ok"));
        QTRY_COMPARE(done(), 1);
        COMPARE_ERROR(document().loadError(), LoadError::TlsFailure);
        QVERIFY(secure.requests().isEmpty());

        const TrustedTestCertificate trusted;
        // Trusted, the certificate loads, so the refusal below is the redirect's.
        m_engine->Navigate(secure.url("/ok"));
        QTRY_COMPARE(done(), 2);
        QCOMPARE(document().body().innerText(), QString("secure page"));

        m_engine->Navigate(secure.url("/down"));
        QTRY_COMPARE(done(), 3);
        COMPARE_ERROR(document().loadError(), LoadError::InsecureRedirect);
        QCOMPARE(document().url(), secure.url("/down"));
        QVERIFY(m_server->requests().isEmpty());
    }

    void answersChallengesWithTheUrlCredentials_data()
    {
        QTest::addColumn<Auth>("scheme");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");              // else the server wants "admin" / "secret"
        QTest::addColumn<QByteArrayList>("alsoOffered"); // challenges sent before the server's own
        const auto row = [](const char* name, Auth scheme, const char* user, const char* password,
                            bool accepted, QByteArrayList alsoOffered = {}) {
            QTest::newRow(name) << scheme << QString(user) << QString(password) << accepted << alsoOffered;
        };
        row("Basic: a plain password", Auth::Basic, "admin", "secret", true);
        row("Basic: URL delimiters arrive decoded", Auth::Basic, "admin", "p@ss:w/rd#?%& +", true);
        row("Digest: URL delimiters arrive decoded", Auth::Digest, "admin", "p@ss:w/rd#?%& +", true);
        row("Basic: a password that looks encoded stays as typed", Auth::Basic, "admin", "a%40b%zz", true);
        row("Digest: an empty password is still sent", Auth::Digest, "admin", "", true);
        row("Basic: ASCII, Latin-1 and CJK arrive as UTF-8", Auth::Basic, "admin",
            "p\u20ac\u5bc6\u00e9 \u00fc!", true);
        row("Digest: ASCII, Latin-1 and CJK arrive as UTF-8", Auth::Digest, "admin",
            "p\u20ac\u5bc6\u00e9 \u00fc!", true);
        row("Basic: a wrong password is tried once", Auth::Basic, "admin", "wrong", false);
        row("Digest: a wrong password is tried once", Auth::Digest, "admin", "wrong", false);
        row("Digest SHA-256: ASCII, Latin-1 and CJK arrive as UTF-8", Auth::DigestSha256, "admin",
            "p\u20ac\u5bc6\u00e9 \u00fc!", true);
        row("Digest SHA-256: a wrong password is tried once", Auth::DigestSha256, "admin", "wrong", false);
        // Only what the server checks is accepted, so a wrong choice shows as a 401.
        row("Basic is chosen over NTLM and Negotiate", Auth::Basic, "admin", "secret", true,
            {"NTLM", "Negotiate"});
        row("Digest is chosen over Basic", Auth::Digest, "admin", "secret", true, {"Basic realm=\"r\""});
        row("Digest SHA-256 is chosen over MD5, and SHA-512-256 is passed over", Auth::DigestSha256, "admin",
            "secret", true,
            {"Digest realm=\"r\", nonce=\"n\", qop=\"auth\", algorithm=SHA-512-256",
             "Digest realm=\"r\", nonce=\"n\", qop=\"auth,auth-int\", algorithm=MD5"});
        row("NTLM beside Basic: a wrong password is still tried once", Auth::Basic, "admin", "wrong", false,
            {"NTLM"});
        row("no credentials in the address", Auth::Basic, "", "", false);
    }
    void answersChallengesWithTheUrlCredentials()
    {
        QFETCH(Auth, scheme);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        QFETCH(QByteArrayList, alsoOffered);
        // The log's style sheet hides a stale line; it is the router's too,
        // behind the same password. A copy on another server is never asked for.
        FakeHttpServer elsewhere;
        QVERIFY(elsewhere.listen());
        elsewhere.setRoute("/log.css", {.contentType = "text/css", .body = ".old{display:block}"});
        m_server->setRoute("/doc/syslog.htm",
                           {.body = "<link rel=stylesheet href=log.css><link rel=stylesheet href=" +
                                    elsewhere.url("/log.css").toUtf8() +
                                    "><link rel=stylesheet href=/doc/log.css><p class=old>WAN IP is "
                                    "198.51.100.1</p>WAN IP is 192.0.2.7"});
        m_server->setRoute("/doc/log.css", {.contentType = "text/css", .body = ".old{display:none}"});
        for (const char* path : {"/doc/syslog.htm", "/doc/log.css"})
            m_server->requireAuth(path, scheme, "admin", accepted ? password : "secret", alsoOffered);

        m_engine->Navigate(withCredentials(m_server->url("/doc/syslog.htm"), user, password));
        QTRY_COMPARE(done(), 1);
        QTest::qWait(100); // a second answer to the challenge would arrive now
        QCOMPARE(document().httpStatus(), accepted ? 200 : 401);
        COMPARE_ERROR(document().loadError(), LoadError::None); // a refused password is the router's own page
        const QString text = document().body().innerText();
        QVERIFY(text.contains(accepted ? "WAN IP is 192.0.2.7" : "401 Unauthorized"));
        QVERIFY(!text.contains("198.51.100.1"));
        const QList<RecordedRequest> requests = m_server->requests();
        // The page, then the sheet, each answered once.
        QCOMPARE(requests.size(), accepted ? 4 : user.isEmpty() ? 1 : 2);
        QVERIFY(elsewhere.requests().isEmpty());
        QVERIFY2(requests[0].authorization().isEmpty(), "credentials go only where the server asks for them");
        if (accepted) {
            QCOMPARE(requests[2].path, "/doc/log.css");
            QVERIFY(requests[2].authorization().isEmpty());
        }
        // The exact bytes: UTF-8, as browsers send them (RFC 7617).
        if (accepted && scheme == Auth::Basic) {
            for (const int answer : {1, 3})
                QCOMPARE(QByteArray::fromBase64(requests[answer].authorization().mid(6)),
                         (user + ':' + password).toUtf8());
        }
    }

    // The router's sheets load like its page: from its own server only,
    // each once, within the page's size limit; a sheet that cannot be had
    // is skipped, as a browser skips it, and the document says which and
    // why. The sheets' time is their own: one that never comes costs the
    // page nothing but its share.
    void linkedSheetsLoadLikeThePage_data()
    {
        QTest::addColumn<QByteArray>("links");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("sheetRequests");
        QTest::addColumn<QList<SkippedSheet>>("skipped"); // paths of the router's
        const QString applied = "WAN IP is 203.0.113.7",
                      skipped = "WAN IP is 198.51.100.1\r\n\r\nWAN IP is 203.0.113.7";
        const auto row = [](const char* name, const QByteArray& links, const QString& text,
                            const QStringList& requests, const QList<SkippedSheet>& skippedSheets = {}) {
            QTest::newRow(name) << links << text << requests << skippedSheets;
        };
        const auto notRead = [](const char* path, SheetSkip why) {
            return QList<SkippedSheet>{{QUrl(path), why}};
        };
        row("a sheet of the router's", "<link rel=stylesheet href=hide.css>", applied, {"/doc/hide.css"});
        row("imported by a style element", "<style>@import 'hide.css';</style>", applied, {"/doc/hide.css"});
        row("linked twice and imported, loaded once",
            "<link rel=stylesheet href=/doc/hide.css><link rel=stylesheet href=imports.css>"
            "<link rel=stylesheet href=hide.css>",
            applied, {"/doc/hide.css", "/doc/imports.css"});
        row("imports that import each other", "<link rel=stylesheet href=loop.css>", applied,
            {"/doc/loop.css", "/doc/loop2.css"});
        row("imports chained three deep", "<link rel=stylesheet href=chain.css>", applied,
            {"/doc/chain.css", "/doc/imports.css", "/doc/hide.css"});
        row("a sheet the router does not have", "<link rel=stylesheet href=none.css>", skipped,
            {"/doc/none.css"}, notRead("/doc/none.css", SheetSkip::NotLoaded));
        row("a sheet that redirects, even to the router's own", "<link rel=stylesheet href=moved.css>",
            skipped, {"/doc/moved.css"}, notRead("/doc/moved.css", SheetSkip::NotLoaded));
        row("a sheet on another port", "<link rel=stylesheet href=ELSEWHERE>", skipped, {});
        row("a sheet past the page's size limit", "<link rel=stylesheet href=big.css>", skipped,
            {"/doc/big.css"}, notRead("/doc/big.css", SheetSkip::TooLarge));
        row("a gzip sheet", "<link rel=stylesheet href=packed.css>", applied, {"/doc/packed.css"});
        row("served as text, in standards mode", "<!DOCTYPE html><link rel=stylesheet href=text.css>",
            skipped, {"/doc/text.css"});
        row("served as text, in quirks mode", "<link rel=stylesheet href=text.css>", applied,
            {"/doc/text.css"});
        // Behind a sign-in the engine cannot answer, or that refuses the
        // router's password: asked once, or answered once, then skipped.
        row("a sheet behind NTLM", "<link rel=stylesheet href=ntlm.css>", skipped, {"/doc/ntlm.css"},
            notRead("/doc/ntlm.css", SheetSkip::NotLoaded));
        row("a sheet that refuses the password", "<link rel=stylesheet href=refused.css>", skipped,
            {"/doc/refused.css", "/doc/refused.css"}, notRead("/doc/refused.css", SheetSkip::NotLoaded));
        row("a packed sheet that unpacks past the size limit", "<link rel=stylesheet href=bomb.css>", skipped,
            {"/doc/bomb.css"}, notRead("/doc/bomb.css", SheetSkip::TooLarge));
        row("a sheet cut off before its length", "<link rel=stylesheet href=cut.css>", skipped,
            {"/doc/cut.css"}, notRead("/doc/cut.css", SheetSkip::NotLoaded));
        row("a sheet that never comes is given up, the page read without it",
            "<link rel=stylesheet href=silent.css>", skipped, {"/doc/silent.css"},
            notRead("/doc/silent.css", SheetSkip::TookTooLong));
        row("the sheets before one that never comes are read, those after it given up",
            "<link rel=stylesheet href=hide.css><link rel=stylesheet href=silent.css>"
            "<link rel=stylesheet href=none.css>",
            applied, {"/doc/hide.css", "/doc/silent.css"},
            {{QUrl("/doc/silent.css"), SheetSkip::TookTooLong},
             {QUrl("/doc/none.css"), SheetSkip::TookTooLong}});
        row("not a style sheet", "<link rel=alternate href=hide.css><link rel=icon href=hide.css>", skipped,
            {});
    }
    void linkedSheetsLoadLikeThePage()
    {
        QFETCH(QByteArray, links);
        QFETCH(QString, text);
        QFETCH(QStringList, sheetRequests);
        QFETCH(QList<SkippedSheet>, skipped);
        FakeHttpServer elsewhere;
        QVERIFY(elsewhere.listen());
        elsewhere.setRoute("/hide.css", {.contentType = "text/css", .body = ".old{display:none}"});
        links.replace("ELSEWHERE", elsewhere.url("/hide.css").toUtf8());
        const QByteArray hide = ".old{display:none}";
        m_server->setRoute("/doc/syslog.htm", {.body = links + "<p class=old>WAN IP is 198.51.100.1</p>"
                                                               "<p>WAN IP is 203.0.113.7</p>"});
        m_server->setRoute("/doc/hide.css", {.contentType = "text/css", .body = hide});
        m_server->setRoute("/doc/imports.css", {.contentType = "text/css", .body = "@import 'hide.css';"});
        m_server->setRoute("/doc/chain.css",
                           {.contentType = "text/css", .body = "@import url(imports.css);"});
        m_server->setRoute("/doc/loop.css",
                           {.contentType = "text/css", .body = "@import 'loop2.css';" + hide});
        m_server->setRoute("/doc/loop2.css", {.contentType = "text/css", .body = "@import url(loop.css);"});
        m_server->setRoute("/doc/none.css", {.status = 404, .body = hide});
        m_server->setRoute("/doc/moved.css",
                           {.status = 302, .body = hide, .headers = {{"Location", "/doc/hide.css"}}});
        m_server->setRoute("/doc/big.css", {.contentType = "text/css", .body = hide + QByteArray(900, ' ')});
        m_server->setRoute("/doc/packed.css", {.contentType = "text/css",
                                               .body = qCompress(hide).mid(4),
                                               .headers = {{"Content-Encoding", "deflate"}}});
        m_server->setRoute("/doc/silent.css", {.neverAnswer = true});
        m_server->setRoute("/doc/text.css", {.contentType = "text/plain", .body = hide});
        m_server->setRoute("/doc/ntlm.css",
                           {.status = 401, .body = hide, .headers = {{"WWW-Authenticate", "NTLM"}}});
        m_server->setRoute("/doc/refused.css", {.contentType = "text/css", .body = hide});
        m_server->requireAuth("/doc/refused.css", FakeHttpServer::Auth::Basic, "admin", "another");
        m_server->setRoute("/doc/bomb.css", {.contentType = "text/css",
                                             .body = qCompress(hide + QByteArray(5000, ' ')).mid(4),
                                             .headers = {{"Content-Encoding", "deflate"}}});
        m_server->setRoute("/doc/cut.css", {.raw = rawAnswer("Content-Length: 100\r\n", hide)});
        // The load's own deadline is far: only the sheets' share can end a wait.
        m_engine->setLimits({.timeout = 60s, .maxBodyBytes = 1000, .sheetTimeout = 300ms});

        m_engine->Navigate(withCredentials(m_server->url("/doc/syslog.htm"), "admin", "s3cr@t"));
        QTRY_COMPARE(done(), 1);
        COMPARE_ERROR(document().loadError(), LoadError::None);
        QCOMPARE(document().body().innerText(), text);
        QStringList requested;
        for (const RecordedRequest& request : m_server->requests())
            requested << QString::fromUtf8(request.target);
        QCOMPARE(requested.mid(1), sheetRequests);
        QVERIFY(elsewhere.requests().isEmpty());
        for (SkippedSheet& sheet : skipped)
            sheet.url = QUrl(m_server->url(sheet.url.path()));
        QCOMPARE(document().skippedSheets(), skipped);
    }

    void eachNavigationSendsOnlyItsOwnCredentials()
    {
        m_server->setRoute("/doc/syslog.htm", {.body = "WAN IP is 192.0.2.7"});
        m_server->requireAuth("/doc/syslog.htm", Auth::Basic, "admin", "secret");
        // What each round types, in turn; only admin / secret is accepted.
        const QList<QPair<QString, QString>> typed{{"admin", "secret"}, {"admin", ""},
                                                   {"admin", "secret"}, {"admin", "other"},
                                                   {"admin", "secret"}, {"", ""}};
        const int rounds = 300;
        const auto urlOf = [&](int round) {
            const auto& [user, password] = typed[round % typed.size()];
            return withCredentials(m_server->url(QStringLiteral("/doc/syslog.htm?round=%1").arg(round)), user,
                                   password);
        };
        // Back to back, as the window does: the next load starts from the
        // handler of the last one, while its connection may still be open.
        QList<int> statuses;
        connect(m_engine.get(), &BrowserEngine::DocumentComplete, this, [&] {
            statuses << document().httpStatus();
            if (statuses.size() < rounds)
                m_engine->Navigate(urlOf(int(statuses.size())));
        });
        {
            const CpuLoad load;
            m_engine->Navigate(urlOf(0));
            QTRY_COMPARE_WITH_TIMEOUT(statuses.size(), rounds, 300'000);
        }

        QList<QList<RecordedRequest>> seen(rounds);
        for (const RecordedRequest& request : m_server->requests())
            seen[request.query.queryItemValue("round").toInt()] << request;
        for (int round = 0; round < rounds; ++round) {
            const auto& [user, password] = typed[round % typed.size()];
            const QString context =
                QStringLiteral("round %1, \"%2\" / \"%3\"").arg(round).arg(user, password);
            QVERIFY2(statuses[round] == (password == "secret" ? 200 : 401), qPrintable(context));
            const QList<RecordedRequest>& requests = seen[round];
            // Asked once, answered at most once, and never before the challenge.
            QVERIFY2(requests.size() == (user.isEmpty() ? 1 : 2), qPrintable(context));
            QVERIFY2(requests[0].authorization().isEmpty(), qPrintable(context));
            if (requests.size() > 1) {
                QVERIFY2(requests[1].basicCredentials() == qMakePair(user, password), qPrintable(context));
            }
        }
    }

    // A cookie set in one navigation goes with its redirects, never with
    // the next navigation, whatever connection the next one gets.
    void cookiesStayWithTheirNavigation()
    {
        m_server->setRoute(
            "/login",
            {.status = 302, .headers = {{"Set-Cookie", "session=one; Path=/"}, {"Location", "/page"}}});
        m_server->setRoute("/page", {.body = "WAN IP is 192.0.2.7"});
        m_engine->Navigate(m_server->url("/login"));
        QTRY_COMPARE(done(), 1);
        m_engine->Navigate(m_server->url("/page"));
        QTRY_COMPARE(done(), 2);
        const QList<RecordedRequest> requests = m_server->requests();
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests[1].header("Cookie"), QByteArray("session=one"));
        QCOMPARE(requests[2].header("Cookie"), QByteArray());
    }

    void credentialsFollowOnlyAnUpgradeOnTheSameHost_data()
    {
        QTest::addColumn<QString>("from"); // where the typed address points
        QTest::addColumn<QString>("to");   // where it redirects; the server there asks for credentials
        QTest::addColumn<bool>("sent");
        // PORT and TLSPORT are ports the OS chose for an http and an https server.
        const auto row = [](const char* name, const char* from, const char* to, bool sent) {
            QTest::newRow(name) << QString(from) << QString(to) << sent;
        };
        row("to another path on the same host", "http://127.0.0.1:PORT", "http://127.0.0.1:PORT", true);
        row("within https on the same host", "https://127.0.0.1:TLSPORT", "https://127.0.0.1:TLSPORT", true);
        row("not to https on another port", "http://127.0.0.1:PORT", "https://127.0.0.1:TLSPORT", false);
        // Served on ports 80 and 443, in a private network only.
        row("from http on 80 to https on 443 of the same host", "http://127.0.0.1", "https://127.0.0.1",
            true);
        row("not from http on 80 to https on 443 of another host name", "http://127.0.0.1",
            "https://localhost", false);
    }
    void credentialsFollowOnlyAnUpgradeOnTheSameHost()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, sent);
        const bool defaultPorts = !from.contains("PORT");
        if (defaultPorts && !onlyLoopbackHere())
            QSKIP("needs ports 80 and 443: runs in a private network as tst_browserengine_private_network");
        const TrustedTestCertificate trusted;
        FakeHttpServer plain;
        FakeHttpServer secure;
        secure.useTls(serverTls());
        QVERIFY(plain.listen(defaultPorts ? 80 : 0));
        QVERIFY(secure.listen(defaultPorts ? 443 : 0));
        for (QString* url : {&from, &to}) {
            url->replace("TLSPORT", QString::number(secure.port()))
                .replace("PORT", QString::number(plain.port()));
        }
        FakeHttpServer& first = from.startsWith("https") ? secure : plain;
        FakeHttpServer& second = to.startsWith("https") ? secure : plain;
        first.setRoute("/start", {.status = 302, .headers = {{"Location", (to + "/login").toUtf8()}}});
        second.setRoute("/login", {.body = "logged in"});
        second.requireAuth("/login", Auth::Basic, "admin", "secret");

        m_engine->Navigate(withCredentials(from + "/start", "admin", "secret"));
        QTRY_COMPARE(done(), 1);
        COMPARE_ERROR(document().loadError(), LoadError::None);
        QCOMPARE(document().httpStatus(), sent ? 200 : 401);
        QList<RecordedRequest> logins = second.requests();
        logins.removeIf([](const RecordedRequest& r) { return r.path != "/login"; });
        QCOMPARE(logins.size(), sent ? 2 : 1);
        QVERIFY(logins[0].authorization().isEmpty());
        if (sent)
            QCOMPARE(logins[1].basicCredentials(), qMakePair(QString("admin"), QString("secret")));
    }

    // An account given with a navigation, as the check gives a provider's:
    // Basic with the request itself only over https, else only to a
    // challenge; and a 401 to an account sent unasked is the answer.
    void anAccountGivenWithTheNavigation_data()
    {
        QTest::addColumn<bool>("overTls");
        QTest::addColumn<bool>("atOnce");
        QTest::addColumn<QString>("password"); // the one the server wants
        QTest::addColumn<QByteArray>("challenge");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("status");
        const auto row = [](const char* name, bool overTls, bool atOnce, const char* password,
                            const QByteArray& challenge, int requests, int status) {
            QTest::newRow(name) << overTls << atOnce << QString(password) << challenge << requests << status;
        };
        row("over https it goes with the first request", true, true, "pw", {}, 1, 200);
        row("over https a refusal is the answer, whatever it asks for", true, true, "other",
            "Token realm=\"api\"", 1, 401);
        row("over http it waits for the challenge", false, true, "pw", {}, 2, 200);
        row("asked only to answer a challenge, it does so once", true, false, "other", {}, 2, 401);
    }
    void anAccountGivenWithTheNavigation()
    {
        QFETCH(bool, overTls);
        QFETCH(bool, atOnce);
        QFETCH(QString, password);
        QFETCH(QByteArray, challenge);
        const TrustedTestCertificate trusted;
        FakeHttpServer server;
        if (overTls)
            server.useTls(serverTls());
        QVERIFY(server.listen());
        if (challenge.isEmpty()) {
            server.setRoute("/nic/update", {.body = "good"});
            server.requireAuth("/nic/update", Auth::Basic, "me", password);
        } else {
            server.setRoute("/nic/update",
                            {.status = 401, .body = "badauth", .headers = {{"WWW-Authenticate", challenge}}});
        }
        NavigationRequest request{.credentials = {"me", "pw"}, .signInAtOnce = atOnce};
        m_engine->Navigate2(server.url("/nic/update"), request);
        QTRY_COMPARE(done(), 1);
        COMPARE_ERROR(document().loadError(), LoadError::None);
        QTEST(document().httpStatus(), "status");
        QTEST(int(server.requests().size()), "requests");
        QCOMPARE(server.requests().first().authorization().isEmpty(), !(atOnce && overTls));
    }

    // A provider's API: its method, body and headers, to its own host only,
    // a redirect taken for the answer, the answer's bytes kept.
    void aRequestOfAnApiIsSentAsGiven()
    {
        FakeHttpServer other;
        QVERIFY(other.listen(0, QHostAddress("127.0.0.2")));
        m_server->setRoute("/records/1", {.contentType = "application/json", .body = R"({"success":true})"});
        m_server->setRoute("/moved",
                           {.status = 307, .headers = {{"Location", other.url("/records/1").toUtf8()}}});
        m_server->setRoute("/fetch",
                           {.status = 302, .headers = {{"Location", other.url("/records/1").toUtf8()}}});
        const NavigationRequest patch{.method = "PATCH",
                                      .headers = {{"Authorization", "Bearer t0ken"}},
                                      .body = R"({"content":"203.0.113.7"})",
                                      .userAgent = "Test Client/1 contact@example.net",
                                      .keepBody = true};
        m_engine->Navigate2(m_server->url("/records/1"), patch);
        QTRY_COMPARE(done(), 1);
        const RecordedRequest sent = m_server->requests().constLast();
        QCOMPARE(sent.method, QByteArray("PATCH"));
        QCOMPARE(sent.body, patch.body);
        QCOMPARE(sent.authorization(), QByteArray("Bearer t0ken"));
        QCOMPARE(sent.header("User-Agent"), patch.userAgent);
        QCOMPARE(document().rawBody(), QByteArray(R"({"success":true})"));

        m_engine->Navigate2(m_server->url("/moved"), patch);
        QTRY_COMPARE(done(), 2);
        QCOMPARE(document().httpStatus(), 307);
        QVERIFY(other.requests().isEmpty());

        // A GET follows, but its header stays with its own host.
        m_engine->Navigate2(m_server->url("/fetch"), {.headers = patch.headers});
        QTRY_COMPARE(done(), 3);
        QCOMPARE(other.requests().size(), 1);
        QVERIFY(other.requests().constFirst().authorization().isEmpty());
        QVERIFY(document().rawBody().isEmpty());
    }

    void keepsCredentialsFromAnotherHostAfterRedirect()
    {
        FakeHttpServer other;
        QVERIFY(other.listen(0, QHostAddress("127.0.0.2")));
        other.setRoute("/elsewhere", {.body = "other host"});
        other.requireAuth("/elsewhere", Auth::Basic, "admin", "secret");
        m_server->setRoute("/start",
                           {.status = 302, .headers = {{"Location", other.url("/elsewhere").toUtf8()}}});
        m_server->requireAuth("/start", Auth::Basic, "admin", "secret");

        m_engine->Navigate(withCredentials(m_server->url("/start"), "admin", "secret"));
        QTRY_COMPARE(done(), 1);
        QCOMPARE(document().httpStatus(), 401);
        QCOMPARE(m_server->requests().size(), 2); // challenged, then answered
        QCOMPARE(other.requests().size(), 1);
        QVERIFY(other.requests()[0].authorization().isEmpty());
    }

    void failedLoadShowsAnErrorDocumentWithoutThePassword_data()
    {
        QTest::addColumn<QString>("url"); // PORT: the fake server's; CLOSED: one where nothing listens
        QTest::addColumn<FakeResponse>("response");
        QTest::addColumn<LoadError>("error");
        QTest::addColumn<QString>("address");
        const auto row = [](const char* name, const char* url, FakeResponse response, LoadError error,
                            const char* address) {
            QTest::newRow(name) << QString(url) << response << error << QString(address);
        };
        const char* slow = "http://admin:s3cr%40t@127.0.0.1:PORT/slow"; // shown without user-info
        const auto slowRow = [&](const char* name, FakeResponse response, LoadError error) {
            row(name, slow, response, error, "http://127.0.0.1:PORT/slow");
        };
        // The time limit holds for the whole load, not for each wait.
        slowRow("a server that never answers", {.neverAnswer = true}, LoadError::TimedOut);
        slowRow("a body that keeps trickling in",
                {.body = QByteArray(200, 'x'), .chunked = true, .chunkSize = 1, .chunkInterval = 20ms},
                LoadError::TimedOut);
        slowRow("an announced length over the size limit", {.body = QByteArray(1001, 'x')},
                LoadError::TooLarge);
        slowRow("a chunked body growing over the size limit",
                {.body = QByteArray(1001, 'x'), .chunked = true, .chunkSize = 100, .chunkInterval = 5ms},
                LoadError::TooLarge);
        // Broken answers: each would otherwise pass for a page without the WAN line.
        const auto rawRow = [&](const char* name, const QByteArray& raw, LoadError error) {
            slowRow(name, {.raw = raw}, error);
        };
        rawRow("a body shorter than its Content-Length",
               rawAnswer("Content-Length: 500\r\n", "WAN IP is 192.0.2.7"), LoadError::CutOffAnswer);
        rawRow("a chunked body that stops before its last chunk",
               rawAnswer("Transfer-Encoding: chunked\r\n", "13\r\nWAN IP is 192.0.2.7\r\n"),
               LoadError::CutOffAnswer);
        rawRow("a chunk size that is not a number",
               rawAnswer("Transfer-Encoding: chunked\r\n", "zz\r\nWAN IP is 192.0.2.7\r\n0\r\n\r\n"),
               LoadError::DamagedAnswer);
        rawRow("a chunk size larger than any body could be",
               rawAnswer("Transfer-Encoding: chunked\r\n",
                         "fffffffffffffffffff\r\nWAN IP is 192.0.2.7\r\n0\r\n\r\n"),
               LoadError::DamagedAnswer);
        // Qt 6.4 drops every header past 100 lines and reads a header block
        // of any size; each of these would wait for the time limit.
        rawRow("100,000 header lines",
               rawAnswer(QByteArray("X-Filler: 1\r\n").repeated(100000), "WAN IP is 192.0.2.7"),
               LoadError::DamagedAnswer);
        rawRow("a header line of 1 MiB",
               rawAnswer("X-Filler: " + QByteArray(1 << 20, 'a') + "\r\n", "WAN IP is 192.0.2.7"),
               LoadError::DamagedAnswer);
        slowRow("a header block that never ends",
                {.raw = "HTTP/1.1 200 OK\r\n", .endless = "X-Filler: 1\r\n"}, LoadError::DamagedAnswer);
        rawRow("two different Content-Length headers",
               rawAnswer("Content-Length: 5\r\nContent-Length: 19\r\n", "WAN IP is 192.0.2.7"),
               LoadError::DamagedAnswer);
        rawRow("a gzip body that is not gzip",
               withLength("Content-Encoding: gzip\r\n", "WAN IP is 192.0.2.7 and no gzip at all"),
               LoadError::DamagedAnswer);
        rawRow("a gzip body cut inside its data", withLength("Content-Encoding: gzip\r\n", gzipPage.left(30)),
               LoadError::DamagedAnswer);
        rawRow("a gzip body without its closing checksum",
               withLength("Content-Encoding: gzip\r\n", gzipPage.chopped(8)), LoadError::DamagedAnswer);
        rawRow("a gzip body with a wrong checksum",
               withLength("Content-Encoding: gzip\r\n", gzipPage.chopped(8) + QByteArray(8, '\1')),
               LoadError::DamagedAnswer);
        rawRow("a deflate body that is not deflate",
               withLength("Content-Encoding: deflate\r\n", "WAN IP is 192.0.2.7, not packed"),
               LoadError::DamagedAnswer);
        // Each would otherwise be answered without end, or blamed on the password.
        const auto challengeRow = [&](const char* name, QList<QByteArray> challenges, LoadError error) {
            FakeResponse response{.status = 401, .body = "Wrong user name or password."};
            for (const QByteArray& challenge : challenges)
                response.headers.append({"WWW-Authenticate", challenge});
            slowRow(name, response, error);
        };
        challengeRow("a router that asks only for NTLM", {"NTLM"}, LoadError::NtlmSignIn);
        challengeRow("a router that asks for Negotiate or NTLM", {"Negotiate", "NTLM"},
                     LoadError::NtlmSignIn);
        challengeRow("a router that asks only for Negotiate", {"Negotiate"}, LoadError::NegotiateSignIn);
        challengeRow("Digest with SHA-512-256",
                     {"Digest realm=\"r\", nonce=\"n\", qop=\"auth\", algorithm=SHA-512-256"},
                     LoadError::DigestVariant);
        challengeRow("Digest with an unknown algorithm, beside NTLM",
                     {"Digest realm=\"r, s\", nonce=\"n\", algorithm=\"FOO\", qop=\"auth\"", "NTLM"},
                     LoadError::DigestVariant);
        challengeRow("Digest with only auth-int protection",
                     {"Digest realm=\"r\", nonce=\"n\", qop=\"auth-int\""}, LoadError::DigestVariant);
        challengeRow("a sign-in method of its own", {"Bearer realm=\"r\", error=\"invalid_token\""},
                     LoadError::UnknownSignIn);
        rawRow("a deflate body cut inside its data",
               withLength("Content-Encoding: deflate\r\n", deflatePage.left(20)), LoadError::DamagedAnswer);
        // The size limit holds for the page as unpacked, not only as sent.
        slowRow(
            "a small deflate body unpacking over the size limit",
            {.body = qCompress(QByteArray(5000, 'x')).mid(4), .headers = {{"Content-Encoding", "deflate"}}},
            LoadError::TooLarge);
        row("a refused connection",
            "http://admin:s3cr%40t@127.0.0.1:CLOSED/update?hostname=h&password=s3cr@t", {},
            LoadError::ConnectionRefused, "http://127.0.0.1:CLOSED/update");
        // The system's reason at once, over the plain reader and Qt's own
        // https alike: in the private network 192.0.2.1 has no route, and
        // 198.51.100.0/24 a route that says its hosts cannot be reached.
        row("no route to the address", "http://admin:s3cr%40t@192.0.2.1/update?password=s3cr@t", {},
            LoadError::NoRoute, "http://192.0.2.1/update");
        row("no route to the address over https", "https://admin:s3cr%40t@192.0.2.1/update", {},
            LoadError::NoRoute, "https://192.0.2.1/update");
        row("a host the network cannot reach", "http://admin:s3cr%40t@198.51.100.1/update", {},
            LoadError::HostUnreachable, "http://198.51.100.1/update");
        row("a host the network cannot reach over https", "https://admin:s3cr%40t@198.51.100.1/update", {},
            LoadError::HostUnreachable, "https://198.51.100.1/update");
        row("a scheme the browser does not load", "ftp://admin:s3cr%40t@127.0.0.1/file", {},
            LoadError::InvalidAddress, "ftp://127.0.0.1/file");
        row("not an address at all", "just some s3cr words", {}, LoadError::InvalidAddress, "");
    }
    void failedLoadShowsAnErrorDocumentWithoutThePassword()
    {
        QFETCH(QString, url);
        QFETCH(FakeResponse, response);
        QFETCH(LoadError, error);
        QFETCH(QString, address);
        const QString host = QUrl(url).host();
        if (!host.isEmpty() && !host.startsWith("127.") && !inPrivateNetwork())
            QSKIP("leaves loopback: runs in a private network as tst_browserengine_private_network");
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        for (QString* text : {&url, &address})
            text->replace("PORT", QString::number(m_server->port()))
                .replace("CLOSED", QString::number(probe.serverPort()));
        probe.close();
        m_server->setRoute("/slow", response);
        // Only the rows about the time limit wait for it: on a busy machine a
        // short limit would end the others before their own fault shows.
        m_engine->setLimits({.timeout = error == LoadError::TimedOut ? 300ms : 30s, .maxBodyBytes = 1000});

        m_engine->Navigate(url);
        QTRY_COMPARE(done(), 1);
        QCOMPARE(reports(), reportsOf(url));
        QCOMPARE(document().url(), url);
        COMPARE_ERROR(document().loadError(), error);
        QCOMPARE(document().httpStatus(), 0);
        QStringList lines{"The page could not be loaded."};
        if (!address.isEmpty())
            lines << "Address: " + address;
        QCOMPARE(document().body().innerText(), (lines << toString(error)).join("\r\n"));
        if (response.status == 401)
            QTest::qWait(100); // a second request would arrive now
        QVERIFY(m_server->requests().size() <= 1);
        for (const RecordedRequest& request : m_server->requests())
            QVERIFY2(request.authorization().isEmpty(), request.authorization().constData());
        for (const QString& event : std::as_const(m_events))
            QVERIFY2(!event.startsWith("status") || !event.contains("s3cr"), qPrintable(event));
    }

    // A failure at the router and one at the provider each name whom it
    // was, and what to check there; never "the device", never the other.
    void loadErrorsNameWhomTheyAsked_data()
    {
        QTest::addColumn<LoadError>("error");
        QTest::addColumn<LoadPeer>("peer");
        QTest::addColumn<QString>("words"); // a part of them
        const auto row = [](const char* name, LoadError error, LoadPeer peer, const char* words) {
            QTest::newRow(name) << error << peer << QString(words);
        };
        using E = LoadError;
        const LoadPeer router = LoadPeer::Router, provider = LoadPeer::Provider;
        row("no route to the router", E::NoRoute, router,
            "no route to the router's address: it is not connected to the router's network");
        row("no route to the provider", E::NoRoute, provider,
            "no route to the provider: it is not connected to a network that leads to the Internet. Check "
            "that this computer is connected to the router's network");
        row("a router the network cannot reach", E::HostUnreachable, router,
            "the router is switched off, or the address is wrong");
        row("a provider the network cannot reach", E::HostUnreachable, provider,
            "The provider cannot be reached");
        row("a router that refuses", E::ConnectionRefused, router,
            "The router refused the connection: nothing answers at this address and port. Check the router "
            "address in the settings");
        row("a provider that refuses", E::ConnectionRefused, provider,
            "The provider refused the connection: nothing answers at this address and port. Check the "
            "service "
            "URL under Service details");
        row("a router that takes too long", E::TimedOut, router, "The router took too long to answer");
        row("a provider that takes too long", E::TimedOut, provider, "The provider took too long to answer");
        row("a provider's name not found", E::HostNotFound, provider, "The name of the provider");
        row("a provider that breaks off", E::ConnectionBroken, provider, "The provider broke off");
        row("a provider's answer cut off", E::CutOffAnswer, provider, "The provider stopped sending");
        row("a router's damaged answer", E::DamagedAnswer, router, "restart the router");
        row("a provider's damaged answer", E::DamagedAnswer, provider, "The provider sent a damaged answer");
        row("a provider's certificate", E::TlsFailure, provider, "A secure connection to the provider");
        row("a router's NTLM sign-in", E::NtlmSignIn, router, "Switch the router's web interface");
        row("a provider's NTLM sign-in", E::NtlmSignIn, provider,
            "The provider asks for NTLM sign-in, which Parlowen does not support. Check the service URL");
    }
    void loadErrorsNameWhomTheyAsked()
    {
        QFETCH(LoadError, error);
        QFETCH(LoadPeer, peer);
        QFETCH(QString, words);
        const QString said = toString(error, peer);
        QVERIFY2(said.contains(words), qPrintable(said));
        QVERIFY2(!said.contains("device"), qPrintable(said));
        const LoadPeer other = peer == LoadPeer::Router ? LoadPeer::Provider : LoadPeer::Router;
        QVERIFY2(said != toString(error, other), qPrintable(said));
        if (peer == LoadPeer::Router)
            QVERIFY2(!said.contains("provider"), qPrintable(said));
    }

    // Such a page would take gumbo far more memory than a page of its size
    // may: every bold, each with its own attributes, is opened again in
    // every block after it.
    void aPageTooComplexToReadIsALoadErrorOfItsOwn()
    {
        QByteArray page;
        for (int i = 0; i < 100000; ++i)
            page += "<div><b class=" + QByteArray::number(i) + ">WAN IP is 192.0.2.7</div>";
        m_server->setRoute("/complex", {.body = page});
        m_engine->Navigate(m_server->url("/complex"));
        QTRY_COMPARE_WITH_TIMEOUT(done(), 1, 60000);
        COMPARE_ERROR(document().loadError(), LoadError::PageTooComplex);
        QVERIFY(!document().body().innerText().contains("WAN IP is"));
    }

    // Pages that each take seconds to read, given up once their bodies are
    // in, in whichever pass each has reached: the next page (large enough to
    // be read on the engine's thread too) is read at once, and the engine
    // goes without waiting for any of them, as a program that ends must.
    // Measured by work, not by the clock: another engine reads the same page
    // to its end, having started before ours, so whatever ours does before
    // that one is done cannot have waited for its own reading of the page.
    void aParseNoLongerWantedHoldsUpNeitherTheNextPageNorTheEnd_data()
    {
        QTest::addColumn<QByteArray>("slow");
        QTest::newRow("a 32 MiB table log") << tableLog((32 << 20) - 100);
        // Parsed for its links first, which no window may wait for either.
        QTest::newRow("a 32 MiB table log that links a sheet")
            << "<link rel=stylesheet href=/log.css>" + tableLog((32 << 20) - 200);
        // Seconds of matching, and of reading one block, after a short parse.
        QTest::newRow("20,000 universal rules over 100,000 elements")
            << "<style>" + QByteArray("*{display:block}").repeated(20000) + "</style>" +
                   QByteArray("<b>x</b>").repeated(100000);
        QTest::newRow("a 32 MiB sheet of one block")
            << "<style>.a{" + QByteArray("b:c;").repeated((8 << 20) - 32) + "}</style><p class=a>x";
    }
    void aParseNoLongerWantedHoldsUpNeitherTheNextPageNorTheEnd()
    {
        QFETCH(QByteArray, slow);
        m_server->setRoute("/slow", {.body = slow});
        m_server->setRoute("/small",
                           {.body = "<p>WAN IP is 192.0.2.7</p><!--" + QByteArray(100 << 10, '-') + "-->"});
        // Answered a moment after the witness's copy, so that the witness
        // has the page first and starts reading it first.
        m_server->setRoute("/slow-after", {.body = slow, .delay = 50ms});
        // As many bytes as the slow page, but plain text, read in no time:
        // once it is in, so is the slow page asked for just before it.
        m_server->setRoute("/pacer", {.contentType = "text/plain", .body = QByteArray(slow.size(), 'x')});
        struct Reader {
            BrowserEngine engine;
            int done = 0;
        };
        Reader pacer, witness, lastWitness;
        for (Reader* reader : {&pacer, &witness, &lastWitness})
            connect(&reader->engine, &BrowserEngine::DocumentComplete, this, [reader] { ++reader->done; });
        const auto startReading = [&](Reader& reader) {
            reader.engine.Navigate(m_server->url("/slow"));
            m_engine->Navigate(m_server->url("/slow-after"));
            pacer.engine.Navigate(m_server->url("/pacer"));
            const int paced = pacer.done + 1;
            QTRY_COMPARE_WITH_TIMEOUT(pacer.done, paced, 60000);
        };
        const CpuLoad load;

        startReading(witness);
        m_engine->Navigate(m_server->url("/small"));
        QTRY_COMPARE_WITH_TIMEOUT(done(), 1, 60000);
        QCOMPARE(document().body().innerText(), QStringLiteral("WAN IP is 192.0.2.7"));
        // The window's own thread read the small page meanwhile too, so the
        // witness's reading never held it up either.
        QCOMPARE(witness.done, 0);

        startReading(lastWitness);
        m_engine.reset();
        // Had the end waited for our reading, the witness's answer would be
        // waiting by now.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(lastWitness.done, 0);
    }

    // The deadline is the network's: a page that arrived in time is read to
    // the end, and a slow read is never blamed on the device.
    void aSlowReadIsNotTheDevicesDelay()
    {
        BrowserLimits limits;
        limits.timeout = 200ms;
        m_engine->setLimits(limits);
        m_server->setRoute("/slow", {.body = tableLog(1 << 20) + "<p>WAN IP is 192.0.2.7"});
        m_engine->Navigate(m_server->url("/slow"));
        QTRY_COMPARE_WITH_TIMEOUT(done(), 1, 60000);
        QVERIFY2(document().loadError() != LoadError::TimedOut, qPrintable(document().body().innerText()));
    }

    void honoursTheProxyEnvironment_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<bool>("bypassed");
        QTest::newRow("http_proxy carries http addresses") << QString("http") << false;
        QTest::newRow("https_proxy carries https addresses") << QString("https") << false;
        QTest::newRow("no_proxy lets a listed host go direct") << QString("http") << true;
    }
    void honoursTheProxyEnvironment()
    {
        QFETCH(QString, scheme);
        const QByteArray variable = scheme.toLatin1() + "_proxy";
        QFETCH(bool, bypassed);
        // The page's own address is loopback too: nothing leaves this machine even if the proxy were ignored.
        m_server->setRoute("/via", {.body = "direct"});
        FakeHttpServer proxy;
        QVERIFY(proxy.listen());
        proxy.setRoute("/via", {.body = "through the proxy"});
        qputenv(variable, proxy.url("").toUtf8());
        qputenv("no_proxy", bypassed ? "127.0.0.1" : "");
        const auto restore = qScopeGuard([&] { qunsetenv(variable), qunsetenv("no_proxy"); });
        makeEngine(); // reads the environment as a browser started now would

        const QString url = scheme + m_server->url("/via?x=1").mid(4);
        m_engine->Navigate(withCredentials(url, "admin", "secret"));
        QTRY_COMPARE(done(), 1);
        QTRY_COMPARE(proxy.requests().isEmpty(), bypassed);
        QCOMPARE(m_server->requests().isEmpty(), !bypassed);
        if (bypassed) {
            QCOMPARE(document().body().innerText(), QString("direct"));
            return;
        }
        const RecordedRequest seen = proxy.requests()[0];
        if (scheme == "http") {
            QCOMPARE(seen.target, url.toUtf8()); // absolute form, without the user-info
            QCOMPARE(document().body().innerText(), QString("through the proxy"));
        } else { // a tunnel is asked for; the fake proxy does not build one
            QCOMPARE(seen.method, QByteArray("CONNECT"));
            QCOMPARE(seen.target, QStringLiteral("127.0.0.1:%1").arg(m_server->port()).toUtf8());
        }
    }
};

QTEST_GUILESS_MAIN(TestBrowserEngine)
#include "tst_browserengine.moc"
