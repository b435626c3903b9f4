/*
 * The setters share assign(), which stores a value and signals only if it differs.
 */
#include "controls/appstate.h"

namespace {
// The signal follows the store, so listeners read the new value, and a listener that sets the same
// value again causes no loop.
template <typename T> void assign(AppState* state, T& field, const T& value)
{
    if (field == value)
        return;
    field = value;
    emit state->changed();
}
} // namespace

void AppState::setThisSenderUID(const QString& uid)
{
    assign(this, m_thisSenderUID, uid);
}

void AppState::setThisSenderName(const QString& name)
{
    assign(this, m_thisSenderName, name);
}

void AppState::setShutdownApp(int pending)
{
    assign(this, m_shutdownApp, pending);
}

void AppState::setSharePressed(int pressed)
{
    assign(this, m_sharePressed, pressed);
}

void AppState::setLoginBtnOKFormat(const TextFormat& format)
{
    assign(this, m_loginBtnOKFormat, format);
}
