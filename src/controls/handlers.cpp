/*
 * Stores tap handlers by name; adding a name again replaces its handler.
 */
#include "controls/handlers.h"

void Handlers::add(const QString& name, Handler handler)
{
    m_table.insert(name, std::move(handler));
}

bool Handlers::contains(const QString& name) const
{
    return m_table.contains(name);
}

Handlers::Handler Handlers::find(const QString& name) const
{
    // An unknown name gives an empty function, so test it before calling.
    return m_table.value(name);
}
