#pragma once

#include "mobile/providers/im_provider.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <qcoro/qcorotask.h>

// One opening of the remark dialog for a friend: whether it may open at all, what the field starts
// with, and the save. The dialog and this model live as long as the view that opened them, so the
// outcome reaches that view only while it is still shown.
class FriendRemarkEditorModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ImProvider *provider READ provider WRITE setProvider NOTIFY inputsChanged)
    Q_PROPERTY(QString userId READ userId WRITE setUserId NOTIFY inputsChanged)
    // A known user who is a friend (never oneself); otherwise the dialog does not open.
    Q_PROPERTY(bool available READ available NOTIFY inputsChanged)
    Q_PROPERTY(QString initialText READ initialText NOTIFY inputsChanged)
    // The friend's nickname, the field's hint.
    Q_PROPERTY(QString hint READ hint NOTIFY inputsChanged)
    Q_PROPERTY(int maxLength READ maxLength CONSTANT)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)

public:
    static constexpr int kMaxLength = 32;
    inline static const QString kSaved = QStringLiteral("备注已保存");
    inline static const QString kCleared = QStringLiteral("已清除备注");

    explicit FriendRemarkEditorModel(QObject *parent = nullptr);

    ImProvider *provider() const { return _provider; }
    void setProvider(ImProvider *provider);
    QString userId() const { return _userId; }
    void setUserId(const QString &id);
    bool available() const;
    QString initialText() const;
    QString hint() const;
    int maxLength() const { return kMaxLength; }
    bool saving() const { return _saving; }

    // Sends the text; `finished` brings the message to show (the error, or what was saved).
    Q_INVOKABLE void save(const QString &text);

signals:
    void inputsChanged();
    void savingChanged();
    void finished(const QString &message);

private:
    QCoro::Task<void> _save(QString userId, QString text);

    QPointer<ImProvider> _provider;
    QString _userId;
    bool _saving = false;
};
