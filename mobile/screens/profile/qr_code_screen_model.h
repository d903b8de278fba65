#pragma once

#include "mobile/providers/im_provider.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <qcoro/qcorotask.h>

// The personal QR page: the signed-in user's nickname and IM number, the code's content, and saving
// or sharing the picture of the QR area. `busy` covers one save or share from the capture to the end.
class QrCodeScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ImProvider *provider READ provider WRITE setProvider NOTIFY changed)
    Q_PROPERTY(QString nickname READ nickname NOTIFY changed)
    // The IM number trimmed; "" when there is none.
    Q_PROPERTY(QString imText READ imText NOTIFY changed)
    Q_PROPERTY(QString payload READ payload NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    inline static const QString kSaved = QStringLiteral("已保存到相册");
    inline static const QString kSaveFailed = QStringLiteral("保存失败");
    inline static const QString kShareFailed = QStringLiteral("分享失败");
    inline static const QString kShareText = QStringLiteral("我的 TAVRO 二维码");

    explicit QrCodeScreenModel(QObject *parent = nullptr);

    ImProvider *provider() const { return _provider; }
    void setProvider(ImProvider *provider);
    QString nickname() const;
    QString imText() const;
    QString payload() const;
    bool busy() const { return _busy; }

    // The file name's stem: "tavro_qr_" and the IM number with anything but letters, digits, "-"
    // and "_" left out, so a number from the server can neither be refused by the file system nor
    // name a file outside the folder.
    static QString fileStem(const QString &imText);

    Q_INVOKABLE void save();
    Q_INVOKABLE void share();

signals:
    void changed();
    void busyChanged();
    void notice(const QString &text);

private:
    QCoro::Task<void> _save(QString imText, QString payload);
    void _setBusy(bool busy);

    QPointer<ImProvider> _provider;
    bool _busy = false;
};
