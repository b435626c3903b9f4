#pragma once

#include <QObject>

// Application events: a key went down that nothing in the window took, the app is about
// to exit, lost or regained focus; and ending the app.
class AppEvents : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void quit() = 0;

signals:
    void keyDown();
    void exiting();
    void focusLost();
    void focusRegained();
};

// Watches the whole application without consuming anything, so the platform's own
// handling of every key goes on. A key an item takes (typing in a field, Tab, Enter on a
// button, Escape on an overlay) is the view's own: only a key-down that no item took is
// reported.
class DesktopAppEvents : public AppEvents
{
    Q_OBJECT

public:
    explicit DesktopAppEvents(QObject* parent = nullptr);

    void quit() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_delivering = false;
};
