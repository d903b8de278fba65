#pragma once

#include "red_packet_rules.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqml.h>
#include <qcoro/qcorotask.h>

class ImProvider;

// The red packet send sheet: the fields' input filters, the balance line, the checks of "塞钱进红包" in
// their order, the client token and the busy state. The sheet makes one model when it opens, so "the
// sheet is still shown" is "this model is alive".
class SendRedPacketModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)

    // The conversation the packet goes to; fixed once the model is complete.
    Q_PROPERTY(QString chatId READ chatId WRITE setChatId NOTIFY chatIdChanged)
    // Only a group asks for the number of parts.
    Q_PROPERTY(bool isGroup READ isGroup NOTIFY stateChanged)
    Q_PROPERTY(QString balanceLine READ balanceLine NOTIFY stateChanged)
    // A send is running; a second tap meanwhile sends nothing.
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)
    // What the next send carries; the same across retries until the server asks to send again.
    Q_PROPERTY(QString clientToken READ clientToken NOTIFY sendingChanged)
    Q_PROPERTY(QString defaultGreeting READ defaultGreeting CONSTANT)
    Q_PROPERTY(QString initialCount READ initialCount CONSTANT)
    Q_PROPERTY(int greetingLimit READ greetingLimit CONSTANT)

public:
    explicit SendRedPacketModel(QObject *parent = nullptr);
    // For tests: a model over this provider, complete at once.
    SendRedPacketModel(ImProvider *provider, const QString &chatId, QObject *parent = nullptr);

    void classBegin() override { }
    void componentComplete() override;

    QString chatId() const { return _chatId; }
    void setChatId(const QString &id);
    bool isGroup() const;
    QString balanceLine() const;
    bool sending() const { return _sending; }
    QString clientToken() const { return _token.value(); }
    static QString defaultGreeting() { return redpacketrules::defaultGreeting(); }
    static QString initialCount() { return redpacketrules::initialCount(); }
    static int greetingLimit() { return kRedPacketGreetingLimit; }

    // Each gives {text, caret}: what the field holds after an edit, and where its caret goes.
    Q_INVOKABLE static QVariantMap filterAmount(const QString &text, int caret);
    Q_INVOKABLE static QVariantMap filterCount(const QString &text, int caret);

    // "塞钱进红包".
    Q_INVOKABLE void send(const QString &amountText, const QString &countText, const QString &greetingText);
    QCoro::Task<void> sendNow(QString amountText, QString countText, QString greetingText);

signals:
    void chatIdChanged();
    void stateChanged();
    void sendingChanged();
    // A short text for the user, shown where the sheet shows its messages.
    void notice(const QString &text);
    // The packet is in the conversation: the sheet closes with true.
    void sent();

private:
    void _attach();

    QPointer<ImProvider> _provider;
    QString _chatId;
    bool _completed = false;
    bool _sending = false;
    redpacketrules::ClientToken _token;
};
