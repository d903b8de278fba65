/*
 * Keeps a stack of on-screen conversations, so that releasing one makes its provider view the
 * newest remaining claim on that same provider or, when there is none, hands over through
 * givenBack.
 */
#include "conversation_handoff.h"

#include "mobile/providers/im_provider.h"

#include <QJSEngine>
#include <QMetaMethod>
#include <algorithm>

ConversationHandoff &ConversationHandoff::instance()
{
    static ConversationHandoff handoff;
    return handoff;
}

ConversationHandoff *ConversationHandoff::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

void ConversationHandoff::claim(const QObject *screen, ImProvider *provider, const QString &chatId)
{
    // Dropping the old claim first keeps one entry per screen and moves a repeated claim to the
    // top.
    _claims.removeIf([screen](const Claim &c) { return c.screen == screen; });
    _claims.append({screen, provider, chatId});
    emit screensChanged();
}

void ConversationHandoff::release(const QObject *screen)
{
    const auto it = std::find_if(_claims.begin(), _claims.end(), [screen](const Claim &c) { return c.screen == screen; });
    if (it == _claims.end())
        return;
    // Copied out because erase invalidates the iterator.
    const QPointer<ImProvider> provider = it->provider;
    _claims.erase(it);
    emit screensChanged();
    if (!provider)
        return;
    // With claims A on p1, B on p2 and C on p1, releasing C skips B and restores A's conversation.
    for (auto below = _claims.crbegin(); below != _claims.crend(); ++below) {
        if (below->provider == provider) {
            provider->setViewingChat(below->chatId);
            return;
        }
    }
    if (isSignalConnected(QMetaMethod::fromSignal(&ConversationHandoff::givenBack)))
        emit givenBack();
    else
        provider->setViewingChat(std::nullopt);
}

QString ConversationHandoff::topChatId() const
{
    return _claims.isEmpty() ? QString() : _claims.constLast().chatId;
}
