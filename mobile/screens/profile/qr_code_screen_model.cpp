/*
 * Supplies the personal QR page with the signed-in user's data and turns the code into a saved or
 * shared picture. Name, number and payload are read from the provider on demand, and one signal
 * announces them all. Saving and sharing both refuse to start while the busy flag is set or the
 * number is empty, and both clear the flag whether they succeed or fail. Saving waits in a
 * coroutine, whereas sharing runs straight through.
 */
#include "qr_code_screen_model.h"

#include "mobile/core/api/async.h"
#include "mobile/core/io/device_helpers.h"
#include "mobile/core/io/device_services.h"
#include "mobile/core/io/share_service.h"
#include "qr_code.h"

#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>

using namespace Qt::Literals::StringLiterals;

QrCodeScreenModel::QrCodeScreenModel(QObject *parent)
    : QObject(parent)
{
}

void QrCodeScreenModel::setProvider(ImProvider *provider)
{
    if (_provider == provider)
        return;
    // Drops the old provider's connection to this model; otherwise its notifications would go on
    // emitting changed after the switch.
    if (_provider)
        disconnect(_provider, nullptr, this, nullptr);
    _provider = provider;
    if (_provider)
        connect(_provider, &ImProvider::changedParts, this, [this](const ChangeSet &what) {
            if (what.hasAny({ChangeSet::session, ChangeSet::users}))
                emit changed();
        });
    emit changed();
}

QString QrCodeScreenModel::nickname() const
{
    return _provider ? _provider->currentUser().nickname : QString();
}

QString QrCodeScreenModel::imText() const
{
    return _provider ? _provider->currentUser().imNumber.trimmed() : QString();
}

QString QrCodeScreenModel::payload() const
{
    const QString im = imText();
    // Without a number the payload stays empty instead of wrapping an empty number, and the QR
    // view then paints nothing.
    return im.isEmpty() ? QString() : imQrPayload(im);
}

QString QrCodeScreenModel::fileStem(const QString &imText)
{
    return u"tavro_qr_"_s + qr::fileSafe(imText);
}

void QrCodeScreenModel::_setBusy(bool busy)
{
    if (_busy == busy)
        return;
    _busy = busy;
    emit busyChanged();
}

void QrCodeScreenModel::save()
{
    const QString im = imText();
    if (_busy || im.isEmpty())
        return;
    // Set before the coroutine starts, because a QCoro task runs at once up to its first
    // suspension and may already clear the flag when it fails early.
    _setBusy(true);
    fireAndForget(_save(im, payload()), "save QR");
}

QCoro::Task<void> QrCodeScreenModel::_save(QString imText, QString payload)
{
    QPointer<QrCodeScreenModel> self(this);
    std::optional<QString> message;
    // Catches everything, including the encoder's exception for too long a payload, so the busy
    // flag is cleared below and the user gets a text.
    try {
        const QByteArray png = qr::renderAreaPng(payload);
        if (png.isEmpty())
            message = kSaveFailed;
        else
            message = co_await GallerySave::saveBytes(png, fileStem(imText));
    } catch (...) {
        message = kSaveFailed;
    }
    if (!self)
        co_return;
    _setBusy(false);
    emit notice(message.value_or(kSaved));
}

void QrCodeScreenModel::share()
{
    const QString im = imText();
    if (_busy || im.isEmpty())
        return;
    _setBusy(true);
    std::optional<QString> message;
    try {
        const QByteArray png = qr::renderAreaPng(payload());
        // The exceptions in this block serve as a jump to the single handler below; their texts
        // are not shown, the user sees kShareFailed.
        if (png.isEmpty())
            throw std::runtime_error("no picture");
        const QString path = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                                 .filePath(fileStem(im) + u".png"_s);
        // QSaveFile writes to a temporary file and puts it under the final name only on commit, so
        // the share starts after the complete picture is in place.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit())
            throw std::runtime_error("cannot write the picture");
        device::share()->shareFile(kShareText, path, u"image/png"_s);
    } catch (...) {
        message = kShareFailed;
    }
    _setBusy(false);
    if (message)
        emit notice(*message);
}
