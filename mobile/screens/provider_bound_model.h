#pragma once

#include "mobile/providers/change_set.h"
#include "mobile/providers/im_provider.h"

#include <QObject>
#include <QPointer>

// A view-model that shows a piece of the provider's state. The page sets `provider`; from then on
// the model reads the provider again after every notification that names a part it shows, so what
// the page shows is never older than the last notification, and a replaced provider is read at once.
class ProviderBoundModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(ImProvider *provider READ provider WRITE setProvider NOTIFY providerChanged)

public:
    ImProvider *provider() const { return _provider; }
    void setProvider(ImProvider *provider);

signals:
    void providerChanged();

protected:
    // `shown`: the parts whose change makes the model read the provider again.
    ProviderBoundModel(ChangeSet shown, QObject *parent);
    // Reads what the model shows from the provider, or clears it while there is none.
    virtual void _reread() = 0;

    QPointer<ImProvider> _provider;

private:
    ChangeSet _shown;
    QMetaObject::Connection _connection;
};
