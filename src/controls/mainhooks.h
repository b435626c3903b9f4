#pragma once

#include <functional>

// Operations one MainScreen feature needs of another. The screen fills them in, so the
// features stay independent of each other; an empty hook does nothing.
struct MainHooks
{
    std::function<void()> removeDeleteConfirmBox;
    std::function<void()> stopCloudStream;
    std::function<void()> closeLocalPlayer;

    static void call(const std::function<void()>& hook)
    {
        if (hook)
            hook();
    }
};
