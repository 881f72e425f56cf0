// Whole checks from Go to the message: the router on loopback port 80, the
// provider on a loopback port of its own; and both programs as built, while
// they load. Runs inside a private network namespace, so nothing it sends
// can leave the machine.
#include "app/form1.h"
#include "app/webbrowser.h"
#include "cli/checkcommand.h"
#include "cli/journalstream.h"
#include "sim/fakehttpserver.h"
#include "sim/routersim.h"
#include "support/checkcases.h"
#include "support/checkwindow.h"
#include "support/messageboxwatcher.h"
#include "support/secretforms.h"

#include <QBuffer>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <unistd.h>

using namespace parlowen;
using namespace std::chrono_literals;
using sim::FakeHttpServer;
using namespace parlowen::test;

namespace {
QByteArray lineStartingWith(const QByteArray& text, const QByteArray& start)
{
    for (const QByteArray& line : text.split('\n')) {
        if (line.startsWith(start))
            return line;
    }
    return {};
}
} // namespace

class TestEndToEnd : public test::CheckWindow {
    Q_OBJECT
private slots:
    void init() { openWindow(); }
    void cleanup() { closeWindow(); }
    void aWholeCheckDeliversWhatWasTypedAndReportsOnce();
    void goPressedTwiceReportsOnlyTheSecondPage();
    void aBurstOfPressesShowsOneBoxForTheLastCheck_data();
    void aBurstOfPressesShowsOneBoxForTheLastCheck();
    void echoedPasswordsShowInNoBoxAndNoJournalLine_data();
    void echoedPasswordsShowInNoBoxAndNoJournalLine();
    void aStartWithFieldsThatCannotMakeACheckShowsTheWindowFirst();
    void aBlankServiceUrlSendsNothingAndSaysSoOnce();
    void theEmptyPageThatEndsACheckIsNeverJudged();
    void closingTheWindowCancelsTheCheck_data();
    void closingTheWindowCancelsTheCheck();
    void bothProgramsForbidCoreDumps_data();
    void bothProgramsForbidCoreDumps();

};

void TestEndToEnd::aWholeCheckDeliversWhatWasTypedAndReportsOnce()
{
    field("txtUserName")->setText("al ice&x=1");
    field("txtServicePass")->setText("p#ss+w%rd=ü");
    field("txtHost")->setText("varPass.example.net");
    test::MessageBoxWatcher watcher(300ms);
    // While the box is open the browser says "Done" again for the same
    // answer page, as a browser may for a page that finishes twice.
    connect(
        &watcher, &test::MessageBoxWatcher::messageShown, this,
        [this] { emit browser()->engine()->StatusTextChange(QStringLiteral("Done")); },
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    pressGo();
    waitForTheEnd(watcher);

    QCOMPARE(field("txtWANIP")->text(), QStringLiteral("203.0.113.7"));
    const sim::RecordedRequest& page = m_router->requests().constLast();
    QCOMPARE(page.method + ' ' + page.path.toUtf8(), QByteArray("GET /doc/syslog.htm"));
    QCOMPARE(page.basicCredentials(), qMakePair(QStringLiteral("admin"), RouterPassword));

    QCOMPARE(updates(), 1);
    const sim::RecordedRequest& update = m_provider->requests().constFirst();
    QCOMPARE(update.method, QByteArray("GET"));
    QCOMPARE(update.query.queryItems(QUrl::FullyDecoded).size(), 4);
    QCOMPARE(update.query.queryItemValue("username", QUrl::FullyDecoded), QStringLiteral("al ice&x=1"));
    QCOMPARE(update.query.queryItemValue("password", QUrl::FullyDecoded), QStringLiteral("p#ss+w%rd=ü"));
    QCOMPARE(update.query.queryItemValue("hostname", QUrl::FullyDecoded),
             QStringLiteral("varPass.example.net"));
    QCOMPARE(update.query.queryItemValue("myip", QUrl::FullyDecoded), QStringLiteral("203.0.113.7"));
    // The window keeps the address it sent to.
    QVERIFY(field("txtURL")->text().startsWith(m_provider->url(UpdatePath) + "?username=al%20ice"));

    const test::ShownMessage& message = watcher.messages().constFirst();
    QCOMPARE(message.text, QStringLiteral("The IP has been received"));
    // A documentation address, sent all the same, is no success to be
    // told in the same breath as one.
    QCOMPARE(message.icon, QMessageBox::Warning);
    QVERIFY2(message.detail.startsWith("203.0.113.7 is an address reserved for documentation, not a public "
                                       "one, so the host name will not lead to this home from the Internet."),
             qPrintable(message.detail));
    QCOMPARE(message.title, QStringLiteral("Tobrisk"));
}

void TestEndToEnd::goPressedTwiceReportsOnlyTheSecondPage()
{
    m_router->setRoute(RouterLogPath, {.body = routerLogPage("WAN IP is 198.51.100.9"), .delay = 300ms});
    test::MessageBoxWatcher watcher;
    QSignalSpy completed(browser(), &WebBrowser::DocumentComplete);
    pressGo();
    QTRY_VERIFY(!m_router->requests().isEmpty());
    // Busy while the check runs, and Go still there to start it afresh.
    QCOMPARE(m_form->cursor().shape(), Qt::BusyCursor);
    QVERIFY(m_form->findChild<QPushButton*>("Command1")->isEnabled());
    pressGo();
    waitForTheEnd(watcher);
    QCOMPARE(m_form->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(field("txtWANIP")->text(), QStringLiteral("198.51.100.9"));
    // One router page, one answer, one empty page: the first load never reported.
    QCOMPARE(completed.size(), 3);
    QCOMPARE(updates(), 1);
}

void TestEndToEnd::aBurstOfPressesShowsOneBoxForTheLastCheck_data()
{
    QTest::addColumn<int>("routerDelay"); // ms
    QTest::addColumn<int>("providerDelay");
    QTest::addColumn<QString>("secondPress"); // "50 ms" after the first, at the first "update" or "box"
    QTest::addColumn<int>("boxes");
    QTest::addColumn<int>("updatesSent");
    QTest::newRow("50 ms apart, while the router's page loads") << 150 << 0 << "50 ms" << 1 << 1;
    QTest::newRow("while the provider answers the first") << 0 << 300 << "update" << 1 << 2;
    // The second press closes the first check's box, and that check's
    // handler leaves the browser to the new one.
    QTest::newRow("while the first check's box is open") << 0 << 0 << "box" << 2 << 2;
}

void TestEndToEnd::aBurstOfPressesShowsOneBoxForTheLastCheck()
{
    QFETCH(int, routerDelay);
    QFETCH(int, providerDelay);
    QFETCH(QString, secondPress);
    m_router->setRoute(RouterLogPath, {.body = sim::syslogPage(4096, "198.51.100.9"),
                                       .delay = std::chrono::milliseconds(routerDelay)});
    m_provider->setRoute(UpdatePath, {.contentType = "text/plain",
                                      .body = "good 198.51.100.9",
                                      .delay = std::chrono::milliseconds(providerDelay)});
    test::MessageBoxWatcher watcher(1000ms);
    auto* go = m_form->findChild<QPushButton*>("Command1");
    // A click from the program reaches Go even while a box is open.
    if (secondPress == "update")
        connect(m_provider.get(), &FakeHttpServer::requestReceived, go, &QPushButton::click,
                Qt::SingleShotConnection);
    else if (secondPress == "box")
        connect(&watcher, &test::MessageBoxWatcher::messageShown, go, &QPushButton::click,
                Qt::SingleShotConnection);
    else
        QTimer::singleShot(50, go, &QPushButton::click);
    go->click();
    QTRY_COMPARE_WITH_TIMEOUT(browser()->Document().url(), QStringLiteral("about:blank"), Patience);
    QTRY_COMPARE(watcher.openCount(), 0);
    QTest::qWait(500); // past the answer the replaced check would have had
    QTEST(int(watcher.messages().size()), "boxes");
    QCOMPARE(watcher.mostOpenAtOnce(), 1);
    QCOMPARE(watcher.messages().constLast().text, QStringLiteral("The IP has been received"));
    QTEST(int(updates()), "updatesSent");
    QCOMPARE(m_form->cursor().shape(), Qt::ArrowCursor);
}

void TestEndToEnd::echoedPasswordsShowInNoBoxAndNoJournalLine_data()
{
    test::addEchoedPasswordRows();
}

// The router reports an echo of both passwords as its WAN address, which
// the window's box and the command's lines quote in their warning, and the
// provider accepts with the same echo after its "good".
void TestEndToEnd::echoedPasswordsShowInNoBoxAndNoJournalLine()
{
    QFETCH(QString, routerPassword);
    QFETCH(QString, servicePassword);
    field("txtRouterPass")->setText(routerPassword);
    field("txtServicePass")->setText(servicePassword);
    m_router->requireAuth(RouterLogPath, FakeHttpServer::Auth::Basic, "admin", routerPassword);
    const QString echo = test::echoOf(routerPassword, "admin") + ' ' + test::echoOf(servicePassword, "alice");
    // The router reports the echo as its WAN address, which the window's box
    // and the command's lines quote as what it gave.
    m_router->setRoute(RouterLogPath, {.body = routerLogPage("WAN IP is " + echo.toHtmlEscaped().toUtf8())});
    saveTheFields();
    test::MessageBoxWatcher watcher;
    pressGo();
    QTRY_COMPARE_WITH_TIMEOUT(watcher.messages().size(), 1, Patience);
    const test::ShownMessage& message = watcher.messages().constFirst();
    QVERIFY2(message.text.contains("which is not an IP address"), qPrintable(message.text));
    QStringList outputs{message.text + '\n' + message.detail};
    const auto runCommand = [&](int exitCode) {
        QBuffer journal;
        QVERIFY(journal.open(QIODevice::WriteOnly));
        cli::JournalLines lines(journal);
        QTextStream out(&lines), err(&lines);
        QCOMPARE(cli::run({"parlowen-check", "--settings", m_dir->filePath("Settings.ini")}, out, err),
                 exitCode);
        outputs << QString::fromUtf8(journal.data());
    };
    runCommand(cli::ExitNoAddress);
    // Then a provider that accepts with the same echo after its "good".
    m_router->setRoute(RouterLogPath, {.body = routerLogPage()});
    m_provider->setRoute(UpdatePath, {.contentType = "text/plain", .body = "good " + echo.toUtf8()});
    runCommand(cli::ExitAccepted);
    for (const char* ours :
         {"<6>Router page: loading http://admin:***@127.0.0.1:80/doc/syslog.htm\n",
          "<6>Router page: loaded (HTTP 200)\n", "<3>WAN address: none: the router's log gave \""})
        QVERIFY2(outputs[1].contains(ours), qPrintable(outputs[1]));
    QVERIFY2(outputs[2].contains("<6>Answer: HTTP 200: \"good "), qPrintable(outputs[2]));
    for (const QString& shown : outputs) {
        const QString leak = test::leakIn(shown, routerPassword, servicePassword);
        QVERIFY2(leak.isEmpty(), qPrintable("shows " + leak + ":\n" + shown));
    }
}

void TestEndToEnd::aStartWithFieldsThatCannotMakeACheckShowsTheWindowFirst()
{
    field("txtRouterIP")->setText("127.0.0.1:8080");
    saveTheFields();
    m_form.reset();
    // What saves killed half way left beside both files, passwords and all,
    // goes as the window starts; a file of the user's own stays.
    const QStringList killedSaves{m_dir->filePath("Settings.ini.parlowen-save-a1B2c3"),
                                  m_dir->filePath("parlowen-check.state.parlowen-save-b2C3d4")};
    for (const QString& path : killedSaves + QStringList{m_dir->filePath("Settings.ini.backup")}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Password=router secret\n");
    }
    m_form = std::make_unique<Form1>(m_dir->path());
    for (const QString& path : killedSaves)
        QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
    QVERIFY(QFileInfo::exists(m_dir->filePath("Settings.ini.backup")));
    bool windowWasShown = false;
    test::MessageBoxWatcher watcher(100ms);
    connect(&watcher, &test::MessageBoxWatcher::messageShown, this,
            [&] { windowWasShown = m_form->isVisible() && m_form->windowHandle()->isExposed(); });
    QTest::qWait(200);
    QVERIFY(watcher.messages().isEmpty()); // nothing before the window
    m_form->show();
    QTRY_COMPARE_WITH_TIMEOUT(watcher.messages().size(), 1, Patience);
    QVERIFY(windowWasShown);
    QVERIFY2(watcher.messages().constFirst().text.contains("does not make a web address"),
             qPrintable(watcher.messages().constFirst().text));
    // Once OK is pressed, the field to put right has the focus.
    QTRY_COMPARE(m_form->focusWidget(), static_cast<QWidget*>(field("txtRouterIP")));
    QCOMPARE(m_router->requests().size(), 0);
}

void TestEndToEnd::aBlankServiceUrlSendsNothingAndSaysSoOnce()
{
    field("txtService")->setText("   ");
    test::MessageBoxWatcher watcher;
    pressGo();
    QTRY_COMPARE_WITH_TIMEOUT(watcher.messages().size(), 1, Patience);
    QTest::qWait(500);
    QCOMPARE(watcher.messages().size(), 1);
    QCOMPARE(watcher.messages().constFirst().text, NotReceived);
    QVERIFY(
        watcher.messages().constFirst().detail.contains("is empty, so there is nowhere to send the address"));
    QCOMPARE(field("txtWANIP")->text(), QStringLiteral("203.0.113.7"));
    QVERIFY(field("txtURL")->text().startsWith("   ?username=alice&password=s3cret&"));
    QCOMPARE(updates(), 0);
}

void TestEndToEnd::theEmptyPageThatEndsACheckIsNeverJudged()
{
    // "blank" is found in "about:blank" as well as in the (unloadable)
    // update address: only the answer may be judged, once.
    field("txtService")->setText("blank");
    test::MessageBoxWatcher watcher;
    pressGo();
    waitForTheEnd(watcher);
    QTest::qWait(300);
    QCOMPARE(watcher.messages().size(), 1);
    QCOMPARE(watcher.messages().constFirst().text, NotReceived);
}

void TestEndToEnd::closingTheWindowCancelsTheCheck_data()
{
    QTest::addColumn<bool>("atTheRouter"); // else at the provider
    QTest::newRow("while the router page loads") << true;
    QTest::newRow("while the provider answers") << false;
}

void TestEndToEnd::closingTheWindowCancelsTheCheck()
{
    QFETCH(bool, atTheRouter);
    if (atTheRouter)
        m_router->setRoute(RouterLogPath, {.body = routerLogPage(), .delay = 500ms});
    else
        m_provider->setRoute(UpdatePath, {.body = "updated successfully", .delay = 500ms});
    test::MessageBoxWatcher watcher;
    QSignalSpy status(browser(), &WebBrowser::StatusTextChange);
    m_form->show();
    pressGo();
    if (atTheRouter)
        QTRY_VERIFY(!m_router->requests().isEmpty());
    else
        QTRY_COMPARE(updates(), 1);
    m_form->close();
    // The empty page that cancels the load finishes; nothing else does.
    QTRY_COMPARE_WITH_TIMEOUT(browser()->Document().url(), QStringLiteral("about:blank"), Patience);
    QTest::qWait(1000); // past the answer the cancelled load would have had
    QVERIFY(watcher.messages().isEmpty());
    QCOMPARE(m_form->cursor().shape(), Qt::ArrowCursor);
}

void TestEndToEnd::bothProgramsForbidCoreDumps_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments"); // "{dir}" stands for its folder
    QTest::newRow("the window") << PARLOWEN_WINDOW_PROGRAM << QStringList{"-platform", "offscreen"};
    QTest::newRow("the command") << PARLOWEN_CHECK_PROGRAM << QStringList{"--settings", "{dir}/Settings.ini"};
}

void TestEndToEnd::bothProgramsForbidCoreDumps()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    // Each program, a copy beside its settings, waits for a router that
    // never answers: by then it has read both passwords.
    m_router->setRoute(RouterLogPath, {.neverAnswer = true});
    QTemporaryDir dir;
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                  QFile::ReadOther | QFile::ExeOther));
    const QString copy = dir.filePath(QFileInfo(program).fileName());
    QVERIFY(QFile::copy(program, copy));
    QFile settings(dir.filePath("Settings.ini"));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write(
        "[Router settings]\r\nPassword=" + RouterPassword.toUtf8() +
        "\r\nIP=127.0.0.1\r\n[DNS settings]\r\nService URL=" + m_provider->url(UpdatePath).toUtf8() +
        "\r\nUser=alice\r\nPassword=s3cret\r\nHost=home.example.net\r\n");
    settings.close();
    settings.setPermissions(settings.permissions() | QFile::ReadOther);

    // A process that cannot be dumped has the files in its /proc folder owned by root, which
    // tells only when it runs as someone else: as root, run it as nobody.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", dir.path());
    environment.insert("XDG_CONFIG_HOME", dir.path());
    process.setProcessEnvironment(environment);
    arguments.replaceInStrings("{dir}", dir.path());
    if (getuid() == 0)
        process.start("setpriv",
                      QStringList{"--reuid=nobody", "--regid=nogroup", "--clear-groups", copy} + arguments);
    else
        process.start(copy, arguments);
    QVERIFY(process.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(!m_router->requests().isEmpty(), Patience);

    const QString proc = QStringLiteral("/proc/%1/").arg(process.processId());
    QFile status(proc + "status");
    QVERIFY(status.open(QIODevice::ReadOnly));
    const QByteArray statusText = status.readAll();
    const QByteArray uidLine = lineStartingWith(statusText, "Uid:");
    QVERIFY2(!uidLine.isEmpty() && !uidLine.simplified().startsWith("Uid: 0 "), uidLine.constData());
    QCOMPARE(QFileInfo(proc + "status").ownerId(), 0u);
    QFile limits(proc + "limits");
    QVERIFY(limits.open(QIODevice::ReadOnly));
    const QByteArray coreLine = lineStartingWith(limits.readAll(), "Max core file size");
    QCOMPARE(coreLine.simplified(), QByteArray("Max core file size 0 0 bytes"));
    // And a save past the file size limit is an error to report, not a signal that kills.
    bool parsed = false;
    const qulonglong ignored =
        lineStartingWith(statusText, "SigIgn:").mid(7).trimmed().toULongLong(&parsed, 16);
    QVERIFY(parsed && (ignored & (1ull << (SIGXFSZ - 1))));
    process.kill();
    process.waitForFinished();
}

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
