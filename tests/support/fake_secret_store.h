#pragma once

#include "mobile/core/io/secret_store.h"

#include <QHash>
#include <QString>

// An in-memory vault for tests. `available` false behaves like a platform without a credential store:
// every call fails and nothing is kept. `writable` false keeps reads and removals working but refuses
// writes, as a locked or full vault does.
class FakeSecretStore : public SecretStore {
public:
    bool available = true;
    bool writable = true;
    QHash<QString, QString> entries;
    int writes = 0;
    int reads = 0;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString secret) override;
    QCoro::Task<bool> remove(QString key) override;
};
