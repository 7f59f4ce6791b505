#pragma once

#include <QString>

namespace orva::devservice {

class AccountRegistry;

// The registry's accounts and devices in a JSON file, so that a restarted service still knows
// the programs paired with it. Device keys are in it: the file is the owner's alone.
class RegistryStateFile
{
public:
    explicit RegistryStateFile(const QString &path)
        : m_path(path)
    {
    }

    // Fills the registry from the file; a missing file is an empty state.
    bool load(AccountRegistry &registry, QString *error) const;
    bool save(const AccountRegistry &registry, QString *error) const;

private:
    QString m_path;
};

} // namespace orva::devservice
