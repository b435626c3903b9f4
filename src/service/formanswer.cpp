/*
 * Reads and writes form-encoded text, the name=value&name=value form. Decoding is strict: one
 * malformed item makes the whole answer fail instead of giving a partial one. Encoding escapes
 * each name and value, so separators inside them survive a round trip.
 */
#include "service/formanswer.h"

#include <QStringDecoder>

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Undoes + and %XX on bytes first and reads UTF-8 only at the end, since one character may span
// several escapes, as in %C3%A9. A broken escape or invalid UTF-8 gives nullopt.
std::optional<QString> decodeComponent(QByteArrayView raw)
{
    QByteArray bytes;
    bytes.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '+') {
            bytes.append(' ');
        } else if (c == '%') {
            // Both digits must be present: in "a%4" i is 1 and the size 3, so 3 >= 3 rejects it.
            if (i + 2 >= raw.size())
                return std::nullopt;
            const int hi = hexDigit(raw[i + 1]);
            const int lo = hexDigit(raw[i + 2]);
            if (hi < 0 || lo < 0)
                return std::nullopt;
            // For %4A this is 4 * 16 + 10 = 74, the letter J.
            bytes.append(char(hi * 16 + lo));
            i += 2;
        } else {
            bytes.append(c);
        }
    }
    // Stateless, so a sequence cut off at the end counts as an error instead of waiting for more
    // bytes.
    auto toUtf16 = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = toUtf16(bytes);
    if (toUtf16.hasError())
        return std::nullopt;
    return text;
}

bool isPlainName(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')
            || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-' || c == u'.';
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

std::optional<FormAnswer> FormAnswer::decode(const QByteArray& body)
{
    FormAnswer answer;
    for (const auto& item : body.trimmed().split('&')) {
        // Stray separators are tolerated, and an empty body gives an answer without values.
        if (item.isEmpty())
            continue;
        // Only the first = separates: a=b=c gives a the value b=c.
        const auto eq = item.indexOf('=');
        if (eq < 0)
            return std::nullopt;
        const auto name = decodeComponent(item.first(eq));
        const auto value = decodeComponent(item.sliced(eq + 1));
        if (!name || !value || !isPlainName(*name))
            return std::nullopt;
        // The first of several equal names wins.
        if (!answer.m_values.contains(*name))
            answer.m_values.insert(*name, *value);
    }
    return answer;
}

std::optional<QString> FormAnswer::value(const QString& name) const
{
    const auto it = m_values.constFind(name);
    if (it == m_values.cend())
        return std::nullopt;
    return *it;
}

QByteArray encodeForm(const QList<std::pair<QString, QString>>& pairs)
{
    QByteArray body;
    for (const auto& [name, value] : pairs) {
        if (!body.isEmpty())
            body.append('&');
        // A space is written as %20 and a plus as %2B, so decode() cannot confuse them.
        body.append(name.toUtf8().toPercentEncoding("*-._"));
        body.append('=');
        body.append(value.toUtf8().toPercentEncoding("*-._"));
    }
    return body;
}
