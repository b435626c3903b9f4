#pragma once

#include "api/accountapi.h"
#include "api/adverts.h"
#include "api/libraryapi.h"
#include "api/links.h"
#include "api/mediaapi.h"
#include "api/uploadapi.h"
#include "api/website.h"
#include "front/httpserver.h"
#include "media/mediastore.h"
#include "media/transcoder.h"
#include "options.h"
#include "store/accountstore.h"
#include "store/clipstore.h"
#include "store/database.h"
#include "store/jobqueue.h"
#include "store/loginthrottle.h"

#include <memory>
#include <optional>
#include <thread>

namespace pelumo {

// The whole service: storage, the transcode pool and the two listening ports, with every
// route set up in one place (routes()) and every port's handlers in configureServer().
class Service
{
public:
    explicit Service(const Options& options);
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // Binds both ports; false (with a log line) when either cannot be bound.
    bool listen();
    [[nodiscard]] int servicePort() const { return m_servicePort; }
    [[nodiscard]] int mediaPort() const { return m_mediaPort; }
    // Starts serving on threads of its own; returns once both ports accept.
    void start();
    // Ends the accept loops and waits for the request threads.
    void stop();

private:
    void routes();
    void recover();

    Options m_options;
    Database m_database;
    AccountStore m_accounts;
    ClipStore m_clips;
    LoginThrottle m_throttle;
    MediaStore m_files;
    JobQueue m_jobs;
    Transcoder m_transcoder;
    HttpServer m_service;
    HttpServer m_media;
    int m_servicePort = 0;
    int m_mediaPort = 0;
    Links m_links;
    std::unique_ptr<AccountApi> m_accountApi;
    std::unique_ptr<LibraryApi> m_libraryApi;
    std::unique_ptr<UploadApi> m_uploadApi;
    std::unique_ptr<MediaApi> m_mediaApi;
    std::unique_ptr<Website> m_website;
    std::unique_ptr<Adverts> m_adverts;
    std::thread m_serviceThread;
    std::thread m_mediaThread;
};

} // namespace pelumo
