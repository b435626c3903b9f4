#pragma once

#include <QList>
#include <QNetworkAccessManager>
#include <QUrl>

// A network access manager that notes every request at the moment it is made, so a test
// can tell that nothing was sent without waiting for anything to arrive.
class RecordingNetwork : public QNetworkAccessManager
{
    Q_OBJECT

public:
    using QNetworkAccessManager::QNetworkAccessManager;

    [[nodiscard]] const QList<QUrl>& made() const { return m_made; }
    // The requests made so far whose path starts with `prefix`.
    [[nodiscard]] qsizetype madeTo(const QString& prefix) const;

protected:
    QNetworkReply* createRequest(
        Operation op, const QNetworkRequest& request, QIODevice* outgoingData) override;

private:
    QList<QUrl> m_made;
};
