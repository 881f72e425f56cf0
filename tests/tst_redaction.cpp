// The masking of passwords in what parlowen-check prints: which secrets are
// masked where, in which of their forms.
#include "check/redaction.h"

#include <QTest>

using namespace parlowen;

class TestRedaction : public QObject {
    Q_OBJECT
private slots:
    void secretsAreMaskedByTheirLengthAndEdges_data();
    void secretsAreMaskedByTheirLengthAndEdges();
};

void TestRedaction::secretsAreMaskedByTheirLengthAndEdges_data()
{
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("isUrl"); // shown as a URL this program loads
    const auto row = [](const char* name, const QString& secret, const QString& line, const QString& shown,
                        bool isUrl = false) {
        QTest::newRow(name) << secret << line << shown << isUrl;
    };
    row("the result line keeps its letters", "r", "The IP has been received", "The IP has been received");
    row("an echoed query value", "r", "badauth password=r&user=x", "badauth password=***&user=x");
    row("a quoted answer", "r", "\"r\"", "\"***\"");
    row("a short secret ending in punctuation, before a digit", "r!", "badauth r!2", "badauth ***2");
    row("a short secret starting with punctuation, after a letter", "#7", "badauth x#7", "badauth x***");
    row("a short secret of digits inside a number is left", "42", "HTTP 1423", "HTTP 1423");
    row("a long secret ending in punctuation, before a digit", "Pa55-word!", "badauth Pa55-word!2",
        "badauth ***2");
    row("a short secret in another letter case", "ab", "user AB.", "user ***.");
    row("a short secret in echoed user-info", "1", "http://admin:1@host/", "http://admin:***@host/");
    row("a digit of an address is left", "1", "from 127.0.0.1:80", "from 127.0.0.1:80");
    row("digits of a time and a date are left", "00", "2024-00-01 00:00:05", "2024-00-01 00:00:05");
    row("a long secret inside a word", "Pa55", "xPa55y", "x***y");
    row("a long secret's HTML escape", "a<b>&c", "echo a&lt;b&gt;&amp;c.", "echo ***.");
    row("a long secret with two spaces, collapsed by the page", "two  spaces", "echo two spaces.",
        "echo ***.");
    row("a long secret with a tab, as typed", "tab\tinside", "echo tab\tinside.", "echo ***.");
    row("a long secret partly percent-encoded, in either case of hex digit", "p@ss w:rd/#?",
        "echo p%40ss w%3ard%2F#%3f.", "echo ***.");
    row("a long secret form-encoded but for one character", "p@ss w:rd", "echo p%40ss+w:rd.", "echo ***.");
    row("a long secret's UTF-8 percent-encoded, whole or in part", "pässwörd",
        "echo p%C3%A4sswörd and p%c3%a4ssw%C3%B6rd.", "echo *** and ***.");
    row("a long secret's HTML references in plain text: decimal, hex, named, mixed", "a<b>&c",
        "a&#60;b&#x3E;&amp;c a&#X3c;b&gt;&#38;c &#97;&lt;b>&AMP;c &#0097&#60b&#62&#38c", "*** *** *** ***");
    // As PHP's htmlentities() writes letters beyond ASCII, and HTML's names
    // for punctuation; "&Amp;" is no name, so it stands for itself.
    row("a secret's letters and punctuation by their HTML names", "Grüße, Ünal!",
        "Gr&uuml;&szlig;e&comma; &Uuml;nal&excl; Gr&uuml;&szlig;e, &uuml;nal!", "*** ***");
    row("a name in a letter case HTML does not know", "a&b&c", "a&Amp;b&amp;c", "a&Amp;b&amp;c");
    row("a long secret holding a percent sign, as itself or escaped", "50%25ab", "50%25ab 50%2525ab",
        "*** ***");
    row("the Base64 of a long secret alone, either alphabet, its padding left", "?\?>>7",
        "Pz8+Pjc= Pz8+Pjc Pz8-Pjc= Pz8-Pjc Pz8%2BPjc%3D", "***= *** ***= *** ***%3D");
    row("the Base64 of a long secret in another letter case is another text", "Pa55-word!",
        "UGE1NS13b3JkIQ ugE1NS13b3JkIQ", "*** ugE1NS13b3JkIQ");
    row("the Base64 of a short secret where it stands alone", "ab", "[YWI=] [YWI] xYWIy",
        "[***=] [***] xYWIy");
    row("a short secret escaped where it stands alone", "r!", "badauth r%21 &#114;!", "badauth *** ***");
    row("a short secret escaped inside a word is left", "ab", "x%61by x&#97;&#98;y", "x%61by x&#97;&#98;y");
    row("a reference that spells another character is left", "abcd", "a&#99;cd %61bcd", "a&#99;cd ***");
    row("a short secret that names a part of a path is left", "doc",
        "http://admin:doc@192.0.2.1:80/doc/x.htm", "http://admin:***@192.0.2.1:80/doc/x.htm", true);
    row("a token in a path", "Tok3nXyz", "https://sync.afraid.org/u/Tok3nXyz/?address=192.0.2.7",
        "https://sync.afraid.org/u/***/?address=192.0.2.7", true);
    row("a token as a bare query item", "dGVzdA==", "https://h.example/u.php?dGVzdA%3D%3D&address=192.0.2.7",
        "https://h.example/u.php?***&address=192.0.2.7", true);
}

void TestRedaction::secretsAreMaskedByTheirLengthAndEdges()
{
    QFETCH(QString, secret);
    QFETCH(QString, line);
    Redactor redactor;
    QFETCH(bool, isUrl);
    redactor.addSecret(secret, QStringLiteral("admin"));
    QTEST(isUrl ? redactor.url(line) : redactor(line), "shown");
}

QTEST_GUILESS_MAIN(TestRedaction)
#include "tst_redaction.moc"
