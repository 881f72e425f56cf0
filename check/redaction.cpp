// Keeps passwords out of what the programs show.
#include "check/redaction.h"

#include "check/secretforms.h"

#include <QUrl>

#include <algorithm>
#include <array>
#include <functional>

namespace parlowen {

namespace {

const QString Mask = QStringLiteral("***");

// A secret this long is masked even inside a word: a match by chance is
// rare, and a password cut short or glued to other text still leaks.
constexpr qsizetype MinimumLengthMaskedAnywhere = 4;

// Query parameter names whose values are secrets. The update address has
// "password"; providers' own URLs often carry a token or key.
bool isSecretParameter(QStringView name)
{
    static const std::array<QStringView, 10> names{u"password", u"pass", u"passwd", u"pwd",     u"token",
                                                   u"secret",   u"key",  u"apikey", u"api_key", u"auth"};
    return std::any_of(names.begin(), names.end(),
                       [name](QStringView secret) { return name.compare(secret, Qt::CaseInsensitive) == 0; });
}

// Masks the password in "scheme://user:password@host...".
QString withMaskedUserInfo(const QString& url)
{
    const qsizetype schemeEnd = url.indexOf(QLatin1String("://"));
    if (schemeEnd < 0)
        return url;
    const qsizetype authority = schemeEnd + 3;
    qsizetype authorityEnd = url.size();
    for (QChar stop : {u'/', u'?', u'#'}) {
        const qsizetype at = url.indexOf(stop, authority);
        if (at >= 0)
            authorityEnd = std::min(authorityEnd, at);
    }
    // The last "@" ends the user-info: a host cannot hold one.
    const qsizetype at = url.lastIndexOf(u'@', authorityEnd - 1);
    if (at < authority)
        return url;
    const qsizetype colon = url.indexOf(u':', authority);
    if (colon < 0 || colon > at || colon + 1 == at)
        return url;
    return url.left(colon + 1) + Mask + url.mid(at);
}

// Whether the character at "at" continues a word or a number through the
// edge character: a letter or digit does; so does a "." or "," with a
// letter or digit beyond it ("127.0.0.1", "example.net"), and a ":" or "-"
// between digits ("00:00:05", "2024-03-01").
bool continues(const QString& text, qsizetype at, qsizetype beyond, QChar edge)
{
    if (at < 0 || at >= text.size() || !edge.isLetterOrNumber())
        return false;
    const QChar next = text[at];
    if (next.isLetterOrNumber())
        return true;
    if (beyond < 0 || beyond >= text.size())
        return false;
    const QChar far = text[beyond];
    if (next == u'.' || next == u',')
        return far.isLetterOrNumber();
    return (next == u':' || next == u'-') && edge.isDigit() && far.isDigit();
}

// Where a secret's edge is a letter or digit, the text beside it must not
// continue it; where its edge is punctuation or a space, that edge is a
// boundary of its own ("Pa5!" stands alone in "Pa5!2"). The edges are the
// secret's own characters, whatever escapes spelled them: "x&#97;" continues
// an "a".
bool standsAlone(const QString& text, qsizetype from, qsizetype length, const QString& secret)
{
    const qsizetype end = from + length;
    return !continues(text, from - 1, from - 2, secret.front()) &&
           !continues(text, end, end + 1, secret.back());
}

// The path with each of its segments passed through other: a token may
// stand there ("/u/TOKEN/").
QString maskedPath(const QString& url, qsizetype pathStart, qsizetype pathEnd,
                   const std::function<QString(const QString&)>& other)
{
    QStringList segments = url.sliced(pathStart, pathEnd - pathStart).split(u'/');
    for (QString& segment : segments)
        segment = other(segment);
    return url.left(pathStart) + segments.join(u'/') + url.sliced(pathEnd);
}

// maskedUrl(), with each other query value, each bare query item and, when
// asked, each path segment passed through other.
QString maskedUrlWith(const QString& url, const std::function<QString(const QString&)>& other,
                      const std::function<QString(const QString&)>& inPath = {})
{
    QString masked = withMaskedUserInfo(url);
    const qsizetype query = masked.indexOf(u'?');
    if (inPath) {
        const qsizetype schemeEnd = masked.indexOf(QLatin1String("://"));
        const qsizetype pathStart = schemeEnd < 0 ? -1 : masked.indexOf(u'/', schemeEnd + 3);
        qsizetype pathEnd = query < 0 ? masked.indexOf(u'#') : query;
        if (pathEnd < 0)
            pathEnd = masked.size();
        if (pathStart >= 0 && pathStart < pathEnd)
            masked = maskedPath(masked, pathStart, pathEnd, inPath);
        return maskedUrlWith(masked, other);
    }
    // Every "name=value" after the first "?", up to a "#". A service URL
    // with a query of its own makes the update address hold a second "?",
    // so that separates parameters too.
    if (query < 0)
        return masked;
    qsizetype end = masked.indexOf(u'#', query);
    if (end < 0)
        end = masked.size();
    qsizetype start = query + 1;
    while (start < end) {
        qsizetype next = start;
        while (next < end && masked[next] != u'&' && masked[next] != u'?')
            ++next;
        const qsizetype eq = masked.indexOf(u'=', start);
        const bool bare = eq < 0 || eq >= next;
        // A bare item is a value of its own: the whole query of some update URLs is a token.
        const qsizetype valueStart = bare ? start : eq + 1;
        if (valueStart < next) {
            const qsizetype valueLength = next - valueStart;
            const QString shown = !bare && isSecretParameter(QStringView(masked).sliced(start, eq - start))
                                      ? Mask
                                      : other(masked.sliced(valueStart, valueLength));
            masked.replace(valueStart, valueLength, shown);
            next += shown.size() - valueLength;
            end += shown.size() - valueLength;
        }
        start = next + 1;
    }
    return masked;
}

} // namespace

QString maskedUrl(const QString& url)
{
    return maskedUrlWith(url, [](const QString& value) { return value; });
}

QString Redactor::url(const QString& url) const
{
    // A value is percent-encoded into the URL, and so are the escapes of an
    // echo in it: it is searched as it was before it went in.
    const auto searched = [this](const QString& value, bool shortOnesToo) {
        const QString decoded = QUrl::fromPercentEncoding(value.toUtf8());
        const QString masked = this->masked(decoded, shortOnesToo);
        return masked == decoded ? value : QString::fromLatin1(QUrl::toPercentEncoding(masked, "*"));
    };
    // A path is the program's own or the provider's, where a token stands
    // but a short password is sure to be a name of the path's own ("doc").
    return maskedUrlWith(
        url, [&](const QString& value) { return searched(value, true); },
        [&](const QString& segment) { return searched(segment, false); });
}

void Redactor::addSecret(const QString& secret, const QString& user)
{
    if (secret.isEmpty())
        return;
    const bool anywhere = secret.size() >= MinimumLengthMaskedAnywhere;
    const SecretForms forms = secretForms(secret, user);
    for (const QString& form : forms.spelled)
        addSpelled(form, anywhere, Qt::CaseInsensitive);
    for (const QString& form : forms.base64)
        addSpelled(form, anywhere, Qt::CaseSensitive);
    for (const QString& form : forms.ofCredentials)
        addSpelled(form, true, Qt::CaseSensitive);
    for (const QString& form : forms.ofSecret)
        addLiteral(form, anywhere);
    std::stable_sort(m_spelled.begin(), m_spelled.end(), [](const Spelled& a, const Spelled& b) {
        return a.secret.secret().size() > b.secret.secret().size();
    });
    std::stable_sort(m_literal.begin(), m_literal.end(), [](const Literal& a, const Literal& b) {
        return a.matcher.pattern().size() > b.matcher.pattern().size();
    });
}

void Redactor::addSpelled(const QString& text, bool anywhere, Qt::CaseSensitivity cs)
{
    const bool known = std::any_of(m_spelled.begin(), m_spelled.end(), [&](const Spelled& form) {
        return form.anywhere == anywhere && form.secret.caseSensitivity() == cs &&
               form.secret.secret().compare(text, cs) == 0;
    });
    if (known)
        return;
    m_spelled.push_back({SpelledSecret(text, cs), anywhere});
    for (const char16_t unit : m_spelled.back().secret.startUnits())
        m_startUnits.set(unit);
}

void Redactor::addLiteral(const QString& text, bool anywhere)
{
    const bool known = std::any_of(m_literal.begin(), m_literal.end(), [&](const Literal& form) {
        return form.anywhere == anywhere && form.matcher.pattern().compare(text, Qt::CaseInsensitive) == 0;
    });
    if (!known)
        m_literal.append({QStringMatcher(text, Qt::CaseInsensitive), anywhere});
}

QString Redactor::operator()(QString text) const
{
    return masked(std::move(text), true);
}

// Every spelled form in one pass over the text: a page of 32 MiB is looked
// at once, not once for each form of each secret.
QString Redactor::maskedSpellings(const QString& text, bool shortOnesToo) const
{
    if (m_spelled.empty())
        return text;
    // Copied in one pass: replacing in place would move the rest of a
    // large page once for every match.
    QString masked;
    qsizetype copied = 0;
    SpelledSecret::Scratch scratch;
    const QStringView view(text);
    for (qsizetype at = 0; at < view.size(); ++at) {
        if (!m_startUnits[view[at].unicode()])
            continue;
        const SpelledSecret::Lead lead = SpelledSecret::leadAt(view, at);
        for (const Spelled& form : m_spelled) {
            if ((!form.anywhere && !shortOnesToo) || !form.secret.mayBeginWith(lead))
                continue;
            const qsizetype end = form.secret.spelledAt(view, at, scratch);
            if (end < 0 || (!form.anywhere && !standsAlone(text, at, end - at, form.secret.secret())))
                continue;
            if (masked.isNull())
                masked.reserve(text.size());
            masked.append(view.sliced(copied, at - copied)).append(Mask);
            copied = end;
            at = end - 1;
            break;
        }
    }
    return masked.isNull() ? text : masked.append(view.sliced(copied));
}

QString Redactor::masked(QString text, bool shortOnesToo) const
{
    text = maskedSpellings(text, shortOnesToo);
    for (const Literal& form : m_literal) {
        if (!form.anywhere && !shortOnesToo)
            continue;
        const qsizetype length = form.matcher.pattern().size();
        QString masked;
        qsizetype copied = 0;
        for (qsizetype from = form.matcher.indexIn(text, 0); from >= 0;
             from = form.matcher.indexIn(text, from)) {
            if (!form.anywhere && !standsAlone(text, from, length, form.matcher.pattern())) {
                ++from;
                continue;
            }
            if (masked.isNull())
                masked.reserve(text.size());
            masked.append(QStringView(text).sliced(copied, from - copied)).append(Mask);
            from += length;
            copied = from;
        }
        if (!masked.isNull())
            text = masked.append(QStringView(text).sliced(copied));
    }
    return text;
}

} // namespace parlowen
