// The headless browser against fake servers on loopback.
#include "platform/browserengine.h"
#include "support/fakehttpserver.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSslKey>
#include <QTcpServer>
#include <QTest>
#include <QUrl>

Q_DECLARE_METATYPE(parlowen::LoadError)
Q_DECLARE_METATYPE(parlowen::test::FakeHttpServer::Auth)
Q_DECLARE_METATYPE(parlowen::test::FakeResponse)

using namespace parlowen;
using namespace parlowen::test;

// LoadErrors are compared through toString(): QCOMPARE cannot print the enum
// itself, because argument-dependent lookup finds parlowen::toString, which
// returns a QString where QTest expects a char*.
using namespace std::chrono_literals;

namespace {

// Self-signed for 127.0.0.1 and localhost; trusted only where a test says so.
const QByteArray certificatePem = R"(-----BEGIN CERTIFICATE-----
MIIBnDCCAUGgAwIBAgIUbVikN22TnFZ4SN5FtKRmcEXEbDIwCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIwNzEzMDAxMloYDzIxMjYxMTEz
MTMwMDEyWjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAAQ56mZfAY0f3dK6NcVnSMQZomFYggjG3yhH/UnDpFhgvxQh79hqRwFq
sdbmnlUMPk22W7FC3TID9cBqETMM/hjSo28wbTAdBgNVHQ4EFgQU2m7bOYR44C36
zjtxAfntY0zzOoYwHwYDVR0jBBgwFoAU2m7bOYR44C36zjtxAfntY0zzOoYwDwYD
VR0TAQH/BAUwAwEB/zAaBgNVHREEEzARhwR/AAABgglsb2NhbGhvc3QwCgYIKoZI
zj0EAwIDSQAwRgIhALH6xhm0MHy28bKZtK9ECFx5sbG7mzat2eT/exQKmuBHAiEA
3TzKeAI6vW7UUThMaifQfhP10+TW9iCaKgWuU/aPB14=
-----END CERTIFICATE-----
)";
const QByteArray keyPem = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgW/SHr5Du6fG32JUI
lYOuW+pS9VtsdBHbmHNgSiyXVnyhRANCAAQ56mZfAY0f3dK6NcVnSMQZomFYggjG
3yhH/UnDpFhgvxQh79hqRwFqsdbmnlUMPk22W7FC3TID9cBqETMM/hjS
-----END PRIVATE KEY-----
)";

QSslConfiguration serverTls()
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(QSslCertificate(certificatePem));
    configuration.setPrivateKey(QSslKey(keyPem, QSsl::Ec));
    return configuration;
}

// "http://user:password@127.0.0.1:PORT/path", the password encoded as the
// window encodes it.
QString withCredentials(const QString& url, const QString& user, const QString& password)
{
    const qsizetype hostStart = url.indexOf(QLatin1String("://")) + 3;
    return url.left(hostStart) + user + QLatin1Char(':') +
           QString::fromLatin1(QUrl::toPercentEncoding(password)) + QLatin1Char('@') + url.mid(hostStart);
}

// A port on which nothing listens.
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// Everything the engine reports, in order, as "complete <url>" / "status <text>".
struct Recorder {
    explicit Recorder(BrowserEngine& engine)
    {
        QObject::connect(&engine, &BrowserEngine::DocumentComplete, &engine,
                         [this, &engine](const QString& url) {
                             events << QStringLiteral("complete ") + url;
                             textWhenComplete = engine.Document().body().innerText();
                         });
        QObject::connect(&engine, &BrowserEngine::StatusTextChange, &engine,
                         [this](const QString& text) { events << QStringLiteral("status ") + text; });
    }
    int count(const QString& event) const { return int(events.count(event)); }
    int completions() const { return int(events.filter(QRegularExpression("^complete ")).size()); }

    QStringList events;
    QString textWhenComplete;
};

} // namespace

class TestBrowserEngine : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void reportsEachDocumentOnceThenDone_data();
    void reportsEachDocumentOnceThenDone();
    void showsTheServersPageForHttpErrors_data();
    void showsTheServersPageForHttpErrors();

    void reportsOnlyTheLastNavigation_data();
    void reportsOnlyTheLastNavigation();

    void followsRedirectsUpToTheLimit_data();
    void followsRedirectsUpToTheLimit();
    void refusesRedirectFromHttpsToHttp();

    void answersChallengesWithTheUrlCredentials_data();
    void answersChallengesWithTheUrlCredentials();
    void showsThe401PageForWrongOrMissingCredentials_data();
    void showsThe401PageForWrongOrMissingCredentials();
    void usesOnlyThePasswordOfTheCurrentNavigation();
    void keepsCredentialsFromAnotherHostAfterRedirect();

    void enforcesTheSizeLimit_data();
    void enforcesTheSizeLimit();
    void enforcesTheTimeLimitForTheWholeLoad_data();
    void enforcesTheTimeLimitForTheWholeLoad();

    void failedLoadShowsAnErrorDocumentWithoutThePassword();
    void rejectsAnAddressItCannotLoad_data();
    void rejectsAnAddressItCannotLoad();
    void rejectsAnUntrustedCertificate();

    void honoursTheProxyEnvironment_data();
    void honoursTheProxyEnvironment();

private:
    std::unique_ptr<FakeHttpServer> m_server;
    std::unique_ptr<BrowserEngine> m_engine;
    std::unique_ptr<Recorder> m_recorder;
};

void TestBrowserEngine::init()
{
    m_server = std::make_unique<FakeHttpServer>();
    QVERIFY(m_server->listen());
    m_engine = std::make_unique<BrowserEngine>();
    m_recorder = std::make_unique<Recorder>(*m_engine);
}

void TestBrowserEngine::cleanup()
{
    m_recorder.reset();
    m_engine.reset();
    m_server.reset();
}

void TestBrowserEngine::reportsEachDocumentOnceThenDone_data()
{
    QTest::addColumn<bool>("useNavigate2");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expectedText");

    QTest::newRow("a page loaded through Navigate") << false << "/page"
                                                    << "WAN IP is 192.0.2.7";
    QTest::newRow("a page loaded through Navigate2") << true << "/page"
                                                     << "WAN IP is 192.0.2.7";
    QTest::newRow("about:blank through Navigate") << false << "about:blank"
                                                  << "";
    QTest::newRow("about:blank through Navigate2") << true << "about:blank"
                                                   << "";
}

void TestBrowserEngine::reportsEachDocumentOnceThenDone()
{
    QFETCH(bool, useNavigate2);
    QFETCH(QString, path);
    QFETCH(QString, expectedText);
    m_server->setRoute("/page", {.body = "WAN IP is 192.0.2.7"});
    const QString url = path.startsWith('/') ? m_server->url(path) : path;

    useNavigate2 ? m_engine->Navigate2(url) : m_engine->Navigate(url);
    QVERIFY2(m_recorder->events.isEmpty(), "nothing may be reported from inside the Navigate call");

    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->count("status Done"), 1, 10'000);
    QTest::qWait(100);
    QCOMPARE(m_recorder->completions(), 1);
    QCOMPARE(m_recorder->events.count("status Done"), 1);
    QCOMPARE(m_recorder->events.mid(m_recorder->events.size() - 2),
             QStringList({"complete " + url, "status Done"}));
    QCOMPARE(m_recorder->textWhenComplete, expectedText);
    QCOMPARE(m_engine->Document().url(), url);
    QCOMPARE(toString(m_engine->Document().loadError()), toString(LoadError::None));
}

void TestBrowserEngine::showsTheServersPageForHttpErrors_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("404 with the server's own page") << 404;
    QTest::newRow("500 with the server's own page") << 500;
    QTest::newRow("403 with the server's own page") << 403;
}

void TestBrowserEngine::showsTheServersPageForHttpErrors()
{
    QFETCH(int, status);
    m_server->setRoute("/err",
                       {.status = status, .body = "Router says: error " + QByteArray::number(status)});

    m_engine->Navigate(m_server->url("/err"));
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->count("status Done"), 1, 10'000);
    QCOMPARE(m_engine->Document().httpStatus(), status);
    QCOMPARE(toString(m_engine->Document().loadError()), toString(LoadError::None));
    QCOMPARE(m_engine->Document().body().innerText(), "Router says: error " + QString::number(status));
}

void TestBrowserEngine::reportsOnlyTheLastNavigation_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");

    QTest::newRow("a slow page replaced by a fast one") << "/slow"
                                                        << "/fast";
    QTest::newRow("a fast page replaced at once by a slow one") << "/fast"
                                                                << "/slow";
    QTest::newRow("about:blank replaced before it was reported") << "about:blank"
                                                                 << "/fast";
    QTest::newRow("a page replaced by about:blank") << "/slow"
                                                    << "about:blank";
    QTest::newRow("an invalid address replaced before it was reported") << "nonsense"
                                                                        << "/fast";
    QTest::newRow("the same page navigated twice") << "/slow"
                                                   << "/slow";
}

void TestBrowserEngine::reportsOnlyTheLastNavigation()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    m_server->setRoute("/slow", {.body = "slow page", .delay = 300ms});
    m_server->setRoute("/fast", {.body = "fast page"});
    const auto resolve = [this](const QString& p) {
        return p.startsWith('/') ? m_server->url(p) : p;
    };

    m_engine->Navigate(resolve(first));
    m_engine->Navigate(resolve(second));
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->count("status Done"), 1, 10'000);
    QTest::qWait(600); // past the slow answer: a late report of the first load would show now
    QCOMPARE(m_recorder->completions(), 1);
    QCOMPARE(m_recorder->count("complete " + resolve(second)), 1);
    QCOMPARE(m_recorder->count("status Done"), 1);
    QCOMPARE(m_engine->Document().url(), resolve(second));
}

void TestBrowserEngine::followsRedirectsUpToTheLimit_data()
{
    QTest::addColumn<int>("redirects");
    QTest::addColumn<bool>("loads");

    QTest::newRow("one redirect is followed") << 1 << true;
    QTest::newRow("exactly the limit of redirects is followed") << 3 << true;
    QTest::newRow("one redirect more than the limit fails") << 4 << false;
}

void TestBrowserEngine::followsRedirectsUpToTheLimit()
{
    QFETCH(int, redirects);
    QFETCH(bool, loads);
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
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->count("status Done"), 1, 10'000);
    QCOMPARE(m_recorder->count("complete " + url), 1);
    QCOMPARE(m_engine->Document().url(), url);
    if (loads) {
        QCOMPARE(m_engine->Document().body().innerText(), QString("arrived"));
        QCOMPARE(m_engine->Document().httpStatus(), 200);
    } else {
        QCOMPARE(toString(m_engine->Document().loadError()), toString(LoadError::TooManyRedirects));
        QCOMPARE(m_server->requests().size(), 4); // the 4th redirect is not followed
    }
}

void TestBrowserEngine::refusesRedirectFromHttpsToHttp()
{
    const QSslConfiguration original = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = original;
    trusting.addCaCertificate(QSslCertificate(certificatePem));
    QSslConfiguration::setDefaultConfiguration(trusting);
    const auto restore = qScopeGuard([&] { QSslConfiguration::setDefaultConfiguration(original); });

    FakeHttpServer secure;
    secure.useTls(serverTls());
    QVERIFY(secure.listen());
    secure.setRoute("/ok", {.body = "secure page"});
    secure.setRoute("/down", {.status = 302, .headers = {{"Location", m_server->url("/plain").toUtf8()}}});
    m_server->setRoute("/plain", {.body = "plain page"});

    // The trusted certificate loads, so the refusal below is the redirect's.
    m_engine->Navigate(secure.url("/ok"));
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->count("status Done"), 1, 10'000);
    QCOMPARE(m_engine->Document().body().innerText(), QString("secure page"));

    m_engine->Navigate(secure.url("/down"));
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->count("status Done"), 2, 10'000);
    QCOMPARE(toString(m_engine->Document().loadError()), toString(LoadError::InsecureRedirect));
    QCOMPARE(m_engine->Document().url(), secure.url("/down"));
    QVERIFY(m_server->requests().isEmpty());
}

void TestBrowserEngine::answersChallengesWithTheUrlCredentials_data()
{
    QTest::addColumn<FakeHttpServer::Auth>("scheme");
    QTest::addColumn<QString>("password");

    const QList<QPair<const char*, FakeHttpServer::Auth>> schemes{{"Basic", FakeHttpServer::Auth::Basic},
                                                                  {"Digest", FakeHttpServer::Auth::Digest}};
    for (const auto& [name, scheme] : schemes) {
        QTest::addRow("%s: a plain password", name) << scheme << "secret";
        QTest::addRow("%s: a password full of URL delimiters arrives decoded", name)
            << scheme << "p@ss:w/rd#?%& +";
        QTest::addRow("%s: a password that looks percent-encoded stays as typed", name)
            << scheme << "a%40b%zz";
        QTest::addRow("%s: an empty password is still sent", name) << scheme << "";
    }
}

void TestBrowserEngine::answersChallengesWithTheUrlCredentials()
{
    QFETCH(FakeHttpServer::Auth, scheme);
    QFETCH(QString, password);
    m_server->setRoute("/doc/syslog.htm", {.body = "WAN IP is 192.0.2.7"});
    m_server->requireAuth("/doc/syslog.htm", scheme, "admin", password);

    m_engine->Navigate(withCredentials(m_server->url("/doc/syslog.htm"), "admin", password));
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->count("status Done"), 1, 10'000);
    QCOMPARE(m_engine->Document().httpStatus(), 200);
    QCOMPARE(m_engine->Document().body().innerText(), QString("WAN IP is 192.0.2.7"));

    const QList<RecordedRequest> requests = m_server->requests();
    QCOMPARE(requests.size(), 2);
    QVERIFY2(requests[0].authorization().isEmpty(), "credentials go only where the server asks for them");
    QCOMPARE(requests[0].target, QByteArray("/doc/syslog.htm"));
    if (scheme == FakeHttpServer::Auth::Basic)
        QCOMPARE(requests[1].basicCredentials(), qMakePair(QString("admin"), password));
}

void TestBrowserEngine::showsThe401PageForWrongOrMissingCredentials_data()
{
    QTest::addColumn<FakeHttpServer::Auth>("scheme");
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("expectedRequests");

    QTest::newRow("Basic: a wrong password is tried once")
        << FakeHttpServer::Auth::Basic << "admin:wrong@" << 2;
    QTest::newRow("Digest: a wrong password is tried once")
        << FakeHttpServer::Auth::Digest << "admin:wrong@" << 2;
    QTest::newRow("Basic: a wrong user is tried once") << FakeHttpServer::Auth::Basic << "root:secret@" << 2;
    QTest::newRow("no credentials in the address") << FakeHttpServer::Auth::Basic << "" << 1;
}

void TestBrowserEngine::showsThe401PageForWrongOrMissingCredentials()
{
    QFETCH(FakeHttpServer::Auth, scheme);
    QFETCH(QString, url);
    QFETCH(int, expectedRequests);
    m_server->setRoute("/doc/syslog.htm", {.body = "WAN IP is 192.0.2.7"});
    m_server->requireAuth("/doc/syslog.htm", scheme, "admin", "secret");

    m_engine->Navigate(m_server->url("/doc/syslog.htm").replace("://", "://" + url));
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->count("status Done"), 1, 10'000);
    QCOMPARE(m_engine->Document().httpStatus(), 401);
    QVERIFY(m_engine->Document().body().innerText().contains("401 Unauthorized"));
    QTest::qWait(100);
    QCOMPARE(m_server->requests().size(), expectedRequests);
}

void TestBrowserEngine::usesOnlyThePasswordOfTheCurrentNavigation()
{
    m_server->setRoute("/doc/syslog.htm", {.body = "WAN IP is 192.0.2.7"});
    m_server->requireAuth("/doc/syslog.htm", FakeHttpServer::Auth::Basic, "admin", "secret");
    const QString page = m_server->url("/doc/syslog.htm");

    const QList<QPair<QString, int>> attempts{{"secret", 200}, {"wrong", 401}, {"secret", 200}, {"", 401}};
    int done = 0;
    for (const auto& [password, status] : attempts) {
        m_engine->Navigate(withCredentials(page, "admin", password));
        ++done;
        QTRY_COMPARE_WITH_TIMEOUT(m_recorder->count("status Done"), done, 10'000);
        QVERIFY2(m_engine->Document().httpStatus() == status, qPrintable("password \"" + password + '"'));
    }

    // The window navigates again from its DocumentComplete handler, while the
    // last connection may still be open.
    QMetaObject::Connection again;
    again = connect(m_engine.get(), &BrowserEngine::DocumentComplete, this, [&] {
        disconnect(again);
        m_engine->Navigate(withCredentials(page, "admin", "wrong"));
    });
    m_engine->Navigate(withCredentials(page, "admin", "secret"));
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->count("status Done"), done + 2, 10'000);
    QCOMPARE(m_engine->Document().httpStatus(), 401);
}

void TestBrowserEngine::keepsCredentialsFromAnotherHostAfterRedirect()
{
    FakeHttpServer other;
    QVERIFY(other.listen(0, QHostAddress("127.0.0.2")));
    other.setRoute("/elsewhere", {.body = "other host"});
    other.requireAuth("/elsewhere", FakeHttpServer::Auth::Basic, "admin", "secret");
    m_server->setRoute("/start",
                       {.status = 302, .headers = {{"Location", other.url("/elsewhere").toUtf8()}}});
    m_server->requireAuth("/start", FakeHttpServer::Auth::Basic, "admin", "secret");

    m_engine->Navigate(withCredentials(m_server->url("/start"), "admin", "secret"));
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->count("status Done"), 1, 10'000);
    QCOMPARE(m_engine->Document().httpStatus(), 401);
    QCOMPARE(m_server->requests().size(), 2); // challenged, then answered
    QCOMPARE(other.requests().size(), 1);
    QVERIFY(other.requests()[0].authorization().isEmpty());
}

void TestBrowserEngine::enforcesTheSizeLimit_data()
{
    QTest::addColumn<bool>("chunked");
    QTest::addColumn<int>("size");
    QTest::addColumn<LoadError>("expected");

    QTest::newRow("an announced length over the limit fails") << false << 1001 << LoadError::TooLarge;
    QTest::newRow("a body of exactly the limit loads") << false << 1000 << LoadError::None;
    QTest::newRow("a chunked body growing over the limit fails") << true << 1001 << LoadError::TooLarge;
    QTest::newRow("a chunked body of exactly the limit loads") << true << 1000 << LoadError::None;
}

void TestBrowserEngine::enforcesTheSizeLimit()
{
    QFETCH(bool, chunked);
    QFETCH(int, size);
    QFETCH(LoadError, expected);
    m_engine->setLimits({.maxBodyBytes = 1000});
    m_server->setRoute("/big", {.contentType = "text/plain",
                                .body = QByteArray(size, 'x'),
                                .chunked = chunked,
                                .chunkSize = 100,
                                .chunkInterval = 5ms});

    m_engine->Navigate(m_server->url("/big"));
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->count("status Done"), 1, 10'000);
    QCOMPARE(toString(m_engine->Document().loadError()), toString(expected));
    QCOMPARE(m_engine->Document().body().innerText().size() == size, expected == LoadError::None);
}

void TestBrowserEngine::enforcesTheTimeLimitForTheWholeLoad_data()
{
    QTest::addColumn<FakeResponse>("response");
    QTest::newRow("a server that never answers") << FakeResponse{.neverAnswer = true};
    QTest::newRow("a body that keeps trickling in")
        << FakeResponse{.body = QByteArray(200, 'x'), .chunked = true, .chunkSize = 1, .chunkInterval = 20ms};
}

void TestBrowserEngine::enforcesTheTimeLimitForTheWholeLoad()
{
    QFETCH(FakeResponse, response);
    m_engine->setLimits({.timeout = 300ms});
    m_server->setRoute("/slow", response);
    const QString url = withCredentials(m_server->url("/slow"), "admin", "hunter2");

    m_engine->Navigate(url);
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->count("status Done"), 1, 10'000);
    QCOMPARE(toString(m_engine->Document().loadError()), toString(LoadError::TimedOut));
    QCOMPARE(m_engine->Document().url(), url);
    QCOMPARE(m_recorder->count("complete " + url), 1);
}

void TestBrowserEngine::failedLoadShowsAnErrorDocumentWithoutThePassword()
{
    const quint16 port = closedPort();
    const QString url =
        QStringLiteral("http://admin:s3cr%40t@127.0.0.1:%1/update?hostname=h&password=s3cr@t").arg(port);

    m_engine->Navigate(url);
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->count("status Done"), 1, 10'000);
    const HtmlDocument& document = m_engine->Document();
    QCOMPARE(document.url(), url);
    QCOMPARE(toString(document.loadError()), toString(LoadError::ConnectionRefused));
    QCOMPARE(document.httpStatus(), 0);
    const QString text = document.body().innerText();
    QCOMPARE(text, QStringList({"The page could not be loaded.",
                                QStringLiteral("Address: http://127.0.0.1:%1/update").arg(port),
                                toString(LoadError::ConnectionRefused)})
                       .join("\r\n"));
    for (const QString& event : std::as_const(m_recorder->events))
        QVERIFY2(!event.startsWith("status") || !event.contains("s3cr"), qPrintable(event));
}

void TestBrowserEngine::rejectsAnAddressItCannotLoad_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("not an address at all") << "just some words";
    QTest::newRow("a scheme the browser does not load") << "ftp://admin:secret@127.0.0.1/file";
    QTest::newRow("an empty address") << "";
}

void TestBrowserEngine::rejectsAnAddressItCannotLoad()
{
    QFETCH(QString, url);
    m_engine->Navigate(url);
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->count("status Done"), 1, 10'000);
    QCOMPARE(toString(m_engine->Document().loadError()), toString(LoadError::InvalidAddress));
    QCOMPARE(m_engine->Document().url(), url);
    QVERIFY(!m_engine->Document().body().innerText().contains("secret"));
}

void TestBrowserEngine::rejectsAnUntrustedCertificate()
{
    FakeHttpServer secure;
    secure.useTls(serverTls());
    QVERIFY(secure.listen());
    secure.setRoute("/page", {.body = "must not be shown"});

    m_engine->Navigate(secure.url("/page"));
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->count("status Done"), 1, 10'000);
    QCOMPARE(toString(m_engine->Document().loadError()), toString(LoadError::TlsFailure));
    QVERIFY(secure.requests().isEmpty());
}

void TestBrowserEngine::honoursTheProxyEnvironment_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<bool>("bypassed");

    QTest::newRow("http_proxy carries http addresses") << QByteArray("http_proxy") << "http" << false;
    QTest::newRow("https_proxy carries https addresses") << QByteArray("https_proxy") << "https" << false;
    QTest::newRow("no_proxy lets a listed host go direct") << QByteArray("http_proxy") << "http" << true;
}

void TestBrowserEngine::honoursTheProxyEnvironment()
{
    QFETCH(QByteArray, variable);
    QFETCH(QString, scheme);
    QFETCH(bool, bypassed);
    // The page's own address is loopback too, so nothing leaves this machine
    // even if the proxy were ignored.
    m_server->setRoute("/via", {.body = "direct"});
    FakeHttpServer proxy;
    QVERIFY(proxy.listen());
    proxy.setRoute("/via", {.body = "through the proxy"});
    qputenv(variable, proxy.url("").toUtf8());
    if (bypassed)
        qputenv("no_proxy", "127.0.0.1");
    const auto restore = qScopeGuard([&] {
        qunsetenv(variable);
        qunsetenv("no_proxy");
    });
    BrowserEngine engine; // reads the environment as a browser started now would
    QSignalSpy done(&engine, &BrowserEngine::DocumentComplete);

    QString url = m_server->url("/via?x=1");
    url.replace(0, 4, scheme);
    engine.Navigate(withCredentials(url, "admin", "secret"));
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 10'000);

    if (bypassed) {
        QVERIFY(proxy.requests().isEmpty());
        QCOMPARE(engine.Document().body().innerText(), QString("direct"));
        return;
    }
    QTRY_VERIFY(!proxy.requests().isEmpty());
    QVERIFY(m_server->requests().isEmpty());
    const RecordedRequest seen = proxy.requests()[0];
    if (scheme == "http") {
        QCOMPARE(seen.target, url.toUtf8()); // absolute form, without the user-info
        QCOMPARE(engine.Document().body().innerText(), QString("through the proxy"));
    } else {
        // A tunnel is asked for; the fake proxy does not build one.
        QCOMPARE(seen.method, QByteArray("CONNECT"));
        QCOMPARE(seen.target, QStringLiteral("127.0.0.1:%1").arg(m_server->port()).toUtf8());
    }
}

QTEST_GUILESS_MAIN(TestBrowserEngine)
#include "tst_browserengine.moc"
