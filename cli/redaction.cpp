// Keeps passwords out of what the command prints.
#include "cli/redaction.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <array>

namespace parlowen::cli {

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

// The same escapes with lower-case hex digits, which some servers echo.
QString withLowerCaseEscapes(QString encoded)
{
    for (qsizetype i = encoded.indexOf(u'%'); i >= 0 && i + 2 < encoded.size();
         i = encoded.indexOf(u'%', i + 3)) {
        encoded[i + 1] = encoded[i + 1].toLower();
        encoded[i + 2] = encoded[i + 2].toLower();
    }
    return encoded;
}

// & < > " escaped, and the apostrophe either as it is or as "&#39;".
QStringList htmlEscaped(const QString& text)
{
    const QString escaped = text.toHtmlEscaped();
    return {escaped, QString(escaped).replace(u'\'', QLatin1String("&#39;"))};
}

// As a page's text shows it: each run of white space a single space.
QString collapsed(const QString& text)
{
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    return QString(text).replace(whiteSpace, QStringLiteral(" "));
}

// Where a secret's edge is a letter or digit, the text beside it must not
// be one; where its edge is punctuation or a space, that edge is a boundary
// of its own ("Pa55-word!" stands alone in "Pa55-word!2").
bool standsAlone(const QString& text, qsizetype from, const QString& secret)
{
    const auto isWord = [](QChar c) {
        return c.isLetterOrNumber();
    };
    const qsizetype end = from + secret.size();
    if (isWord(secret.front()) && from > 0 && isWord(text[from - 1]))
        return false;
    return !(isWord(secret.back()) && end < text.size() && isWord(text[end]));
}

} // namespace

QString maskedUrl(const QString& url)
{
    QString masked = withMaskedUserInfo(url);
    // Every "name=value" after the first "?", up to a "#". A service URL
    // with a query of its own makes the update address hold a second "?",
    // so that separates parameters too.
    const qsizetype query = masked.indexOf(u'?');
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
        if (eq >= 0 && eq + 1 < next && isSecretParameter(QStringView(masked).sliced(start, eq - start))) {
            const qsizetype valueLength = next - eq - 1;
            masked.replace(eq + 1, valueLength, Mask);
            next += Mask.size() - valueLength;
            end += Mask.size() - valueLength;
        }
        start = next + 1;
    }
    return masked;
}

void Redactor::addSecret(const QString& secret, const QString& user)
{
    if (secret.isEmpty())
        return;
    const bool anywhere = secret.size() >= MinimumLengthMaskedAnywhere;
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(secret));
    const QString formEncoded = QString(encoded).replace(QLatin1String("%20"), QLatin1String("+"));
    QStringList forms{secret, encoded, withLowerCaseEscapes(encoded), formEncoded, collapsed(secret)};
    for (const QString& escaped : htmlEscaped(secret))
        forms << escaped << collapsed(escaped);
    if (!user.isEmpty()) {
        const QByteArray base64 = (user + u':' + secret).toUtf8().toBase64();
        forms << QString::fromLatin1(base64) << QString::fromLatin1(base64).remove(u'=');
    }
    for (const QString& form : std::as_const(forms)) {
        const bool known = std::any_of(m_forms.begin(), m_forms.end(), [&](const Form& f) {
            return f.text == form && f.anywhere == anywhere;
        });
        if (!form.isEmpty() && !known)
            m_forms.append({form, anywhere});
    }
    std::stable_sort(m_forms.begin(), m_forms.end(),
                     [](const Form& a, const Form& b) { return a.text.size() > b.text.size(); });
}

QString Redactor::operator()(QString text) const
{
    for (const Form& form : m_forms) {
        qsizetype from = 0;
        while ((from = text.indexOf(form.text, from)) >= 0) {
            if (!form.anywhere && !standsAlone(text, from, form.text)) {
                ++from;
                continue;
            }
            text.replace(from, form.text.size(), Mask);
            from += Mask.size();
        }
    }
    return text;
}

} // namespace parlowen::cli
