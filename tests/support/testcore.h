#pragma once

#include "app/shell.h"
#include "platform/playerthreads.h"
#include "service/serviceclient.h"
#include "store/store.h"
#include "support/fakeplatform.h"
#include "support/recordingnetwork.h"

// The app's core with the platform doubles, on the folders and addresses given: what
// the fixtures, harnesses and benchmarks run when they need the whole core but no view.
// The folders must outlive it. Users link the `app` library.
struct TestCore
{
    TestCore(Folders& folders, Addresses addresses)
        : store(folders.privateStorage())
        , service(network, std::move(addresses))
        , shell({ store, service, appEvents, browser, cameras, cameraApp, folders, shareSheet,
              fileChooser, playerThreads })
    { }

    RecordingNetwork network;
    Store store;
    ServiceClient service;
    FakeAppEvents appEvents;
    RecordingBrowser browser;
    FakeCameras cameras;
    ScriptedCameraApp cameraApp;
    RecordingShareSheet shareSheet;
    ScriptedFileChooser fileChooser;
    // Before the shell, so every player has gone when the pool stops its threads.
    PlayerThreads playerThreads;
    Shell shell;
};
