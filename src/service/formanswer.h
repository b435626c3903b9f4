#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

// A service answer: URL-encoded name/value pairs ("+" is a space, percent-escapes are
// UTF-8). A variable the answer lacks is absent, which is not the same as empty.
class FormAnswer
{
public:
    // Nothing when the body is not made of name/value pairs: an item without "=", a
    // name that is not a plain identifier, a broken percent-escape or bad UTF-8.
    // An empty body is an answer with no variables. Of duplicate names the first counts.
    [[nodiscard]] static std::optional<FormAnswer> decode(const QByteArray& body);

    [[nodiscard]] std::optional<QString> value(const QString& name) const;
    [[nodiscard]] bool contains(const QString& name) const { return m_values.contains(name); }
    // The value, or an empty text when absent; for callers that treat both alike.
    [[nodiscard]] QString text(const QString& name) const { return m_values.value(name); }
    [[nodiscard]] qsizetype size() const { return m_values.size(); }
    [[nodiscard]] QStringList names() const { return m_values.keys(); }

private:
    QHash<QString, QString> m_values;
};

// Encodes name/value pairs as application/x-www-form-urlencoded UTF-8.
[[nodiscard]] QByteArray encodeForm(const QList<std::pair<QString, QString>>& pairs);
