#pragma once

#include <QUrl>

class AppState;
class Handlers;
class ImageLoader;
class MainControls;
class Navigator;
class ServiceClient;
struct MainHooks;
struct MainState;

// What the cloud library's features touch on the MainScreen.
struct LibraryContext
{
    MainControls& c;
    MainState& s;
    AppState& app;
    Navigator& navigator;
    const ServiceClient& service;
    const ImageLoader& images;
    MainHooks& hooks;
    Handlers& handlers;

    // A file on the media server: base + folder + the name percent-encoded + suffix, so
    // an id from the service can never reach another path or the query.
    [[nodiscard]] QUrl mediaFile(
        const QString& folder, const QString& name, const QString& suffix) const;
    // Ends the app when a key was pressed before any send; true when it did.
    bool shutdownPending() const;
};
