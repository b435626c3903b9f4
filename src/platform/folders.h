#pragma once

#include <QString>

// The folders the app keeps its files in.
class Folders
{
public:
    virtual ~Folders() = default;
    // A folder only this app reads and writes, kept across launches; created if
    // missing. Empty when it cannot be made.
    [[nodiscard]] virtual QString privateStorage() = 0;
    // The user's documents folder; created if missing.
    [[nodiscard]] virtual QString documents() = 0;
};

// The desktop's standard locations.
class DesktopFolders : public Folders
{
public:
    QString privateStorage() override;
    QString documents() override;
};

// Creates `path` if missing; returns it, or an empty text when it cannot be made.
[[nodiscard]] QString ensureFolder(const QString& path);
