/*
 * Checks where a session token is stored and which copy wins, using a fake vault and a temporary
 * key-value store as the two places. Saving prefers the vault and falls back to the key-value
 * store, while reading takes a copy in the key-value store first. Each test prepares the two
 * places, runs the asynchronous call to its end with QCoro::waitFor, and then inspects them
 * directly or reads the token back.
 */
#include "mobile/core/io/session_store.h"
#include "support/fake_secret_store.h"
#include "support/temp_key_value_store.h"

#include <QtTest>
#include <memory>

class TstSessionStore : public QObject {
    Q_OBJECT

    std::unique_ptr<TempKeyValueStore> _temp;
    // Shared with SessionStore, so a test can switch the vault's behaviour and look at its entries
    // after handing it over.
    std::shared_ptr<FakeSecretStore> _vault;
    // Has to match the key SessionStore uses in both places, because tests plant and look up
    // tokens under it directly.
    const QString kKey = QStringLiteral("user_token");

    KeyValueStore &kv() { return _temp->store(); }

private slots:
    void init()
    {
        _temp = std::make_unique<TempKeyValueStore>();
        _vault = std::make_shared<FakeSecretStore>();
        SessionStore::setSecretStore(_vault);
    }
    void cleanup()
    {
        // The secret store is set statically and would outlast the fixture, so the fake is taken
        // out here; resetting _vault gives up only the fixture's own reference.
        SessionStore::setSecretStore(nullptr);
        _vault.reset();
        _temp.reset();
    }

    void workingVaultKeepsTheTokenOutOfTheClearStore()
    {
        QCoro::waitFor(SessionStore::saveToken(QStringLiteral("tok-1")));
        QCOMPARE(_vault->entries.value(kKey), QStringLiteral("tok-1"));
        QVERIFY(!kv().contains(kKey));
        QCOMPARE(QCoro::waitFor(SessionStore::readToken()), std::optional<QString>(QStringLiteral("tok-1")));
    }

    void vaultWriteRemovesAStaleClearCopy()
    {
        // A leftover clear copy would be read before the vault and hide "tok-2" behind
        // "old-clear", so a successful vault write has to delete it.
        kv().setText(kKey, QStringLiteral("old-clear"));
        QCoro::waitFor(SessionStore::saveToken(QStringLiteral("tok-2")));
        QVERIFY(!kv().contains(kKey));
        QCOMPARE(QCoro::waitFor(SessionStore::readToken()), std::optional<QString>(QStringLiteral("tok-2")));
    }

    void withoutVaultTheKeyValueStoreStandsIn()
    {
        _vault->available = false;
        QCoro::waitFor(SessionStore::saveToken(QStringLiteral("tok-3")));
        QCOMPARE(kv().text(kKey), std::optional<QString>(QStringLiteral("tok-3")));
        QCOMPARE(QCoro::waitFor(SessionStore::readToken()), std::optional<QString>(QStringLiteral("tok-3")));
        _temp->reopen();
        QCOMPARE(QCoro::waitFor(SessionStore::readToken()), std::optional<QString>(QStringLiteral("tok-3")));
    }

    void aVaultThatRefusesWritesCannotShadowTheNewToken()
    {
        _vault->entries.insert(kKey, QStringLiteral("previous"));
        // The vault still answers but takes no new values. The save must then drop "previous" from
        // it and keep "tok-4" in the key-value store.
        _vault->writable = false;
        QCoro::waitFor(SessionStore::saveToken(QStringLiteral("tok-4")));
        QVERIFY(!_vault->entries.contains(kKey));
        QCOMPARE(QCoro::waitFor(SessionStore::readToken()), std::optional<QString>(QStringLiteral("tok-4")));
    }

    // The vault refused a save and could not drop its older token either; once it answers again, the
    // token saved last still wins, and it is found without asking the vault at all.
    void theClearCopyIsTheNewestToken()
    {
        _vault->entries.insert(kKey, QStringLiteral("previous"));
        _vault->available = false;
        QCoro::waitFor(SessionStore::saveToken(QStringLiteral("tok-5")));
        _vault->available = true;
        QCOMPARE(_vault->entries.value(kKey), QStringLiteral("previous"));
        // Taken after the save, so that only vault reads made by readToken() can change the count.
        const int readsBefore = _vault->reads;
        QCOMPARE(QCoro::waitFor(SessionStore::readToken()), std::optional<QString>(QStringLiteral("tok-5")));
        QCOMPARE(_vault->reads, readsBefore);
    }

    void clearRemovesBothCopies()
    {
        _vault->entries.insert(kKey, QStringLiteral("vault"));
        kv().setText(kKey, QStringLiteral("clear"));
        // An unrelated key shows that clear() removes the token alone and does not empty the whole
        // store.
        kv().setText(QStringLiteral("push_device_token"), QStringLiteral("local-x"));
        QCoro::waitFor(SessionStore::clear());
        QVERIFY(!_vault->entries.contains(kKey));
        QVERIFY(!kv().contains(kKey));
        QVERIFY(kv().contains(QStringLiteral("push_device_token")));
        QCOMPARE(QCoro::waitFor(SessionStore::readToken()), std::nullopt);
    }

    void clearWithoutVaultStillRemovesTheClearCopy()
    {
        // An unavailable vault must not stop clear() from reaching the key-value store, or the
        // next read would still find the token there.
        _vault->available = false;
        kv().setText(kKey, QStringLiteral("clear"));
        QCoro::waitFor(SessionStore::clear());
        QVERIFY(!kv().contains(kKey));
        QCOMPARE(QCoro::waitFor(SessionStore::readToken()), std::nullopt);
    }

    void nothingStoredReadsNothing() { QCOMPARE(QCoro::waitFor(SessionStore::readToken()), std::nullopt); }
};

QTEST_GUILESS_MAIN(TstSessionStore)
#include "tst_session_store.moc"
