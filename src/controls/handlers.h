#pragma once

#include <QHash>
#include <QString>
#include <functional>

// A screen's table of tap handlers, filled by each feature with its own handlers.
// Controls are wired by handler name, so whoever wires a button never needs the
// code of the feature that handles it.
class Handlers
{
public:
    using Handler = std::function<void()>;

    void add(const QString& name, Handler handler);
    [[nodiscard]] bool contains(const QString& name) const;
    // Returns a copy, so the handler may end the screen that owns this table.
    [[nodiscard]] Handler find(const QString& name) const;

private:
    QHash<QString, Handler> m_table;
};
