/*
 * Binds a model to one provider at a time and has it read again on a switch and on notifications
 * that name a shown part.
 */
#include "mobile/screens/provider_bound_model.h"

ProviderBoundModel::ProviderBoundModel(ChangeSet shown, QObject *parent)
    : QObject(parent), _shown(std::move(shown))
{
}

void ProviderBoundModel::setProvider(ImProvider *provider)
{
    if (_provider == provider)
        return;
    disconnect(_connection);
    _provider = provider;
    if (_provider) {
        _connection = connect(_provider, &ImProvider::changedParts, this, [this](const ChangeSet &what) {
            if (what.hasAnyOf(_shown))
                _reread();
        });
    }
    emit providerChanged();
    // Also runs when the provider was set to null, so the model can clear itself.
    _reread();
}
