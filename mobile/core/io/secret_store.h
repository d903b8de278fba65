#pragma once

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// Where secrets go: the operating system's credential store. An interface, so that tests and
// platforms without a vault can stand in for it.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // The secret under `key`; none when there is none or the vault cannot be reached.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // True when the vault now holds `secret` under `key`.
    virtual QCoro::Task<bool> write(QString key, QString secret) = 0;
    // True when the vault holds nothing under `key` afterwards.
    virtual QCoro::Task<bool> remove(QString key) = 0;
};

// The platform's credential store through QtKeychain (Windows Credential Manager, macOS Keychain,
// Secret Service or KWallet), under the service name "TAVRO". Never falls back to a clear-text file
// of its own: where no vault answers, every call reports failure and the caller decides.
class KeychainSecretStore : public SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString secret) override;
    QCoro::Task<bool> remove(QString key) override;
};
