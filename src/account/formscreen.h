#pragma once

#include "account/formpopup.h"
#include "controls/screen.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

class AppState;
class Browser;
class Navigator;
class RichText;
class ServiceClient;
class SettingsStore;
class Store;
class TextInput;

// Base of the log-in and sign-up forms: the popup with its OK button, Back to the
// HomeScreen, the rich text whose links open in the browser, and the empty, enabled
// fields every entry starts from.
class FormScreen : public Screen
{
    Q_OBJECT

public:
    ~FormScreen() override;

    void enter() override;

protected:
    // The controls a form hands to its base, with the names its buttons are wired to.
    struct Parts
    {
        QList<TextInput*> fields;
        Control* action;
        QString actionHandler;
        Control* back;
        QString backHandler;
        RichText* links;
        Control* background;
        Control* spinner;
        Control* busyText;
        QList<Control*> messages;
        Control* ok;
        QString okHandler;
    };

    FormScreen(const QString& name, Navigator& navigator, AppState& state, Store& store,
        const ServiceClient& service, QObject* parent);

    // Run by the form's constructor once its controls exist.
    void setUpForm(Parts parts, Browser& browser);
    void unfocusFields();
    [[nodiscard]] FormPopup& popup() { return *m_popup; }

    Navigator& m_navigator;
    AppState& m_state;
    const ServiceClient& m_service;
    std::unique_ptr<SettingsStore> m_settings;

private:
    Parts m_parts;
    // Built in setUpForm: its controls are the form's, made after this base.
    std::optional<FormPopup> m_popup;
};
