// Keeps passwords out of what the command prints.
#include "cli/redaction.h"

#include <QUrl>

#include <algorithm>
#include <array>

namespace parlowen::cli {

namespace {

const QString Mask = QStringLiteral("***");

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

void Redactor::addSecret(const QString& secret)
{
    if (secret.isEmpty())
        return;
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(secret));
    const QString formEncoded = QString(encoded).replace(QLatin1String("%20"), QLatin1String("+"));
    for (const QString& form : {secret, encoded, withLowerCaseEscapes(encoded), formEncoded}) {
        if (!m_forms.contains(form))
            m_forms << form;
    }
    std::stable_sort(m_forms.begin(), m_forms.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
}

QString Redactor::operator()(QString text) const
{
    // Only where the secret stands on its own: an echoed password is set off
    // by "=", "&", spaces or quotes, while a short one found inside a word
    // ("r" in "received") is no leak, and masking it would garble the line.
    const auto isWordCharacter = [&](qsizetype i) {
        return i >= 0 && i < text.size() && text[i].isLetterOrNumber();
    };
    for (const QString& form : m_forms) {
        qsizetype from = 0;
        while ((from = text.indexOf(form, from)) >= 0) {
            if (isWordCharacter(from - 1) || isWordCharacter(from + form.size())) {
                ++from;
                continue;
            }
            text.replace(from, form.size(), Mask);
            from += Mask.size();
        }
    }
    return text;
}

} // namespace parlowen::cli
