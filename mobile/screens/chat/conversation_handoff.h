#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqml.h>

class ImProvider;

// The full-page conversation screens that have told the provider they are on screen, oldest first.
// A screen that closes gives the open conversation back to what lies beneath it: the screen below it
// when there is one, else the window's own view (which listens to givenBack and says again which
// conversation it shows). Setting none instead would leave a conversation on screen that is not
// marked as open, so its unread count would grow with nobody to clear it.
class ConversationHandoff : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static ConversationHandoff &instance();
    static ConversationHandoff *create(QQmlEngine *, QJSEngine *);
    const QObject *topScreen() const { return _claims.isEmpty() ? nullptr : _claims.constLast().screen; }

    void claim(const QObject *screen, ImProvider *provider, const QString &chatId);
    void release(const QObject *screen);
    // The conversation of the topmost screen; empty without one.
    QString topChatId() const;

signals:
    // The last screen has closed: the window's view tells the provider what it shows.
    void givenBack();
    // A screen opened or closed.
    void screensChanged();

private:
    ConversationHandoff() = default;
    struct Claim {
        const QObject *screen;
        QPointer<ImProvider> provider;
        QString chatId;
    };
    QList<Claim> _claims;
};
