#pragma once

#include "library/librarycontext.h"

#include <QObject>
#include <QTimer>
#include <memory>

class Player;
class PlayerThreads;
class ThumbnailBrowser;

// Plays the stored clip on show from the media server while it downloads, with
// "Connecting to cloud..." until enough of it is held, Stop, and a return to browsing
// the same entry when it ends. A clip the server does not have is asked for again with
// a growing pause until Stop or a page change.
class CloudPlayback : public QObject
{
    Q_OBJECT

public:
    enum class Phase { Idle, Connecting, Loading, Playing };

    static constexpr int FirstRetryMs = 1000;
    static constexpr int LongestRetryMs = 5000;

    CloudPlayback(LibraryContext context, ThumbnailBrowser& browser, PlayerThreads& playerThreads,
        QObject* parent = nullptr);
    ~CloudPlayback() override;

    void onPreviewClickStreaming();
    void onStop3Click22();
    // Ends a playback (or the paused stream it left) when another page is shown.
    void stopCloudStream();

    [[nodiscard]] Phase phase() const { return m_phase; }
    [[nodiscard]] bool streamOpen() const { return m_player != nullptr; }
    // The pause before the next attempt at a missing clip; 0 when none is due.
    [[nodiscard]] int pendingRetryMs() const { return m_retry.isActive() ? m_retry.interval() : 0; }

private:
    void nc22PlayStatusHandler();
    void connectPreviewStream22();
    void onStreamNotFound();
    void onBufferFull();
    void onPlayStopped();
    void restoreBrowsing();
    // Stops listening; the player keeps its last picture on the surface.
    void stopListening();
    void discardPlayer();

    LibraryContext m_x;
    ThumbnailBrowser& m_browser;
    PlayerThreads& m_playerThreads;
    std::unique_ptr<Player> m_player;
    QTimer m_retry;
    int m_nextRetryMs = FirstRetryMs;
    Phase m_phase = Phase::Idle;
    QUrl thisVideoURL;
};
