/*
 * Wraps callback-style keychain jobs as coroutines. Each operation builds its own job, awaits it
 * through one shared helper, then reads the outcome from the job, which must therefore outlive the
 * wait.
 */
#include "mobile/core/io/secret_store.h"

#include <memory>
#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

namespace {

const QString kService = QStringLiteral("TAVRO");

// The coroutine can resume from inside the job's own finished signal, so deletion waits for the
// event loop.
struct LaterDeleter {
    void operator()(QObject *o) const { o->deleteLater(); }
};

template <typename J> using JobPtr = std::unique_ptr<J, LaterDeleter>;

template <typename J> JobPtr<J> makeJob(const QString &key)
{
    JobPtr<J> job(new J(kService));
    // The unique_ptr owns the job; self-deletion would leave the later error() call dangling and
    // free it twice.
    job->setAutoDelete(false);
    // A clear-text settings file is exactly what the vault is there to avoid.
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

// Starts the job and resumes once it has finished, whether it reports synchronously or later.
QCoro::Task<void> runJob(QKeychain::Job *job)
{
    // Connected before start(), because a signal emitted during start() would be missed by the
    // co_await below, which would then never resume.
    bool finished = false;
    const auto seen = QObject::connect(job, &QKeychain::Job::finished, job, [&finished] { finished = true; });
    job->start();
    if (!finished)
        co_await qCoro(job, &QKeychain::Job::finished);
    QObject::disconnect(seen);
}

} // namespace

QCoro::Task<std::optional<QString>> KeychainSecretStore::read(QString key)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(key);
    co_await runJob(job.get());
    if (job->error() != QKeychain::NoError)
        co_return std::nullopt;
    co_return job->textData();
}

QCoro::Task<bool> KeychainSecretStore::write(QString key, QString secret)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(key);
    job->setTextData(secret);
    co_await runJob(job.get());
    co_return job->error() == QKeychain::NoError;
}

QCoro::Task<bool> KeychainSecretStore::remove(QString key)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(key);
    co_await runJob(job.get());
    // A missing entry counts as success, since nothing is left under the key.
    co_return job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
}
