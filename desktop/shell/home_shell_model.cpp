#include "desktop/shell/home_shell_model.h"

#include "mobile/core/api/async.h"
#include "mobile/screens/chat/conversation_handoff.h"
#include "mobile/providers/im_provider.h"

HomeShellModel::HomeShellModel(QObject *parent)
    : QObject(parent)
{
    // A full-page conversation screen over the window has closed: what the window shows is on screen
    // again, and the provider hears it from here.
    connect(&ConversationHandoff::instance(), &ConversationHandoff::givenBack, this, &HomeShellModel::_syncView);
}

void HomeShellModel::setProvider(ImProvider *provider)
{
    if (_provider == provider)
        return;
    _provider = provider;
    emit providerChanged();
}

void HomeShellModel::setNav(DesktopNav *nav)
{
    if (_nav == nav)
        return;
    disconnect(_navConnection);
    _nav = nav;
    if (_nav)
        _navConnection = connect(_nav, &DesktopNav::changed, this, &HomeShellModel::_syncView);
    emit navChanged();
}

void HomeShellModel::start()
{
    if (_started || !_provider || !_nav)
        return;
    _started = true;
    // The first run binds without stopping: when the navigation already belongs to this user the
    // binding changes nothing and no notification would come to run the rest.
    _boundUser = _provider->currentUser().id;
    _nav->bindUser(*_boundUser);
    _applyView();
}

void HomeShellModel::_syncView()
{
    if (!_started || !_provider || !_nav)
        return;
    const QString user = _provider->currentUser().id;
    if (_boundUser != user) {
        _boundUser = user;
        // A change of binding notifies, which runs this again.
        _nav->bindUser(user);
        return;
    }
    _applyView();
}

void HomeShellModel::_applyView()
{
    const DeskSection::Value section = _nav->section();
    _tellViewingChat(section == DeskSection::chats ? _nav->openChatId() : std::nullopt);
    // Read by the moments family when it decides about the badge; no notification of its own.
    _provider->setViewingMoments(section == DeskSection::moments);
    if (_lastSection != section) {
        _lastSection = section;
        enterSection(section);
    }
}

void HomeShellModel::_tellViewingChat(const std::optional<QString> &chatId)
{
    _provider->setViewingChat(chatId);
}

void HomeShellModel::enterSection(DeskSection::Value section)
{
    // Each section refreshes its data when it is entered; nothing is waited for and no result shows.
    switch (section) {
    case DeskSection::contacts:
        fireAndForget(_provider->refreshFriends(), "friends refresh");
        break;
    case DeskSection::moments:
        // The badge clears at once, before the server is told.
        fireAndForget(_provider->markMomentsRead(), "moments read");
        fireAndForget(_provider->refreshMoments(), "moments refresh");
        break;
    case DeskSection::account:
        fireAndForget(_provider->refreshWallet(), "wallet refresh");
        break;
    case DeskSection::calls:
        fireAndForget(_provider->refreshCalls(), "call history refresh");
        break;
    case DeskSection::chats:
        break;
    }
    emit sectionEntered(section);
}
