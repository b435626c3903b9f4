/*
 * Gives the account forms their shared wiring and a fresh start on each visit. A form's
 * constructor makes its controls and passes them to setUpForm, which builds the popup and
 * registers the handlers; enter() relies on both and so must come later.
 */
#include "account/formscreen.h"

#include "account/formlayout.h"
#include "controls/navigator.h"
#include "controls/richtext.h"
#include "controls/textinput.h"
#include "platform/browser.h"
#include "store/settingsstore.h"

FormScreen::FormScreen(const QString& name, Navigator& navigator, AppState& state, Store& store,
    const ServiceClient& service, QObject* parent)
    : Screen(name, parent)
    , m_navigator(navigator)
    , m_state(state)
    , m_service(service)
    , m_settings(std::make_unique<SettingsStore>(store))
{ }

FormScreen::~FormScreen() = default;

void FormScreen::setUpForm(Parts parts, Browser& browser)
{
    m_parts = std::move(parts);
    // Refers to the member, because the parameter has been moved from.
    const auto& p = m_parts;
    m_popup.emplace(p.background, p.spinner, p.busyText, p.messages, p.ok, p.action);

    p.back->setText(QStringLiteral("Back"));
    p.ok->setText(QStringLiteral("OK"));
    p.back->moveTo(FormLayout::BackX, FormLayout::BackY);
    FormLayout::placePopup(p.background, p.spinner, p.busyText, p.ok, p.messages);

    // The browser is captured by reference and must outlive the link handler.
    p.links->setLinkHandler([&browser](const QUrl& url) { browser.open(url); });
    m_handlers.add(p.okHandler, [this] { m_popup->close(); });
    m_handlers.add(p.backHandler, [this] { m_navigator.goTo(ScreenId::Home); });
}

void FormScreen::enter()
{
    const auto& p = m_parts;
    m_popup->reset();
    p.ok->wire(p.okHandler);
    p.back->wire(p.backHandler);
    p.action->wire(p.actionHandler);
    for (auto* field : p.fields)
        field->setEnabled(true);
    // Clears what was typed on an earlier visit, a password included.
    for (auto* field : p.fields)
        field->setText({});
    p.links->show();
}

void FormScreen::unfocusFields()
{
    for (auto* field : m_parts.fields)
        field->setFocused(false);
}
