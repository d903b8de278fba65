#pragma once

#include "mobile/providers/im_provider.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqml.h>
#include <optional>
#include <qcoro/qcorotask.h>

// The profile editor's state: the fields start from the signed-in user when the provider is set, the
// checks run only on saving, and the avatar is kept, replaced by a picked file or removed.
class EditProfileModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ImProvider *provider READ provider WRITE setProvider NOTIFY providerChanged)
    Q_PROPERTY(QString nickname READ nickname WRITE setNickname NOTIFY changed)
    Q_PROPERTY(QString phone READ phone WRITE setPhone NOTIFY changed)
    Q_PROPERTY(QString bio READ bio WRITE setBio NOTIFY changed)
    Q_PROPERTY(QColor avatarColor READ avatarColor WRITE setAvatarColor NOTIFY changed)
    // The picture the preview shows: the user's at start, a local path after a pick, "" after a removal.
    Q_PROPERTY(QString avatarPath READ avatarPath NOTIFY changed)
    Q_PROPERTY(bool avatarChanged READ avatarChanged NOTIFY changed)
    Q_PROPERTY(QString previewInitials READ previewInitials NOTIFY changed)
    Q_PROPERTY(bool online READ online NOTIFY changed)
    Q_PROPERTY(QString imNumber READ imNumber NOTIFY changed)
    Q_PROPERTY(QString username READ username NOTIFY changed)
    Q_PROPERTY(QString nicknameError READ nicknameError NOTIFY changed)
    Q_PROPERTY(QString phoneError READ phoneError NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // The eight colours offered, in their order.
    Q_PROPERTY(QVariantList colors READ colors CONSTANT)

public:
    enum PickSource { Album, Camera };
    Q_ENUM(PickSource)

    static const QList<quint32> kColors;

    explicit EditProfileModel(QObject *parent = nullptr);

    ImProvider *provider() const { return _provider; }
    // Fills the fields from the current user the first time a provider is set.
    void setProvider(ImProvider *provider);

    QString nickname() const { return _nickname; }
    void setNickname(const QString &text);
    QString phone() const { return _phone; }
    void setPhone(const QString &text);
    QString bio() const { return _bio; }
    void setBio(const QString &text);
    QColor avatarColor() const { return QColor::fromRgba(_avatarColor); }
    void setAvatarColor(const QColor &color);
    QString avatarPath() const { return _avatarPath.value_or(QString()); }
    bool avatarChanged() const { return _avatarChanged; }
    QString previewInitials() const;
    bool online() const;
    QString imNumber() const;
    QString username() const;
    QString nicknameError() const { return _nicknameError; }
    QString phoneError() const { return _phoneError; }
    bool busy() const { return _busy; }
    QVariantList colors() const;

    // Picks a picture through the picker layer; a cancelled pick changes nothing.
    Q_INVOKABLE void pickAvatar(PickSource source);
    Q_INVOKABLE void removeAvatar();
    // Runs the checks; when they pass, saves. Ends in `saved()` or `failed(text)`.
    Q_INVOKABLE void submit();

signals:
    void providerChanged();
    void changed();
    void saved();
    void failed(const QString &text);

private:
    QCoro::Task<> _pick(PickSource source);
    QCoro::Task<> _save();

    QPointer<ImProvider> _provider;
    bool _filled = false;
    QString _nickname;
    QString _phone;
    QString _bio;
    quint32 _avatarColor = 0xFF3390EC;
    std::optional<QString> _avatarPath;
    bool _avatarChanged = false;
    QString _nicknameError;
    QString _phoneError;
    bool _busy = false;
};
