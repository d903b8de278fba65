/*
 * Keeps the section, the open conversation and the bound user, and announces a change to them with
 * one shared signal. The fields are written before the signal goes out, so a handler that runs
 * synchronously does not read a half-made change.
 */
#include "desktop/nav/desktop_nav.h"

DesktopNav::DesktopNav(QObject *parent)
    : QObject(parent)
{
}

void DesktopNav::select(DeskSection::Value section)
{
    if (section == _section)
        return;
    _section = section;
    emit changed();
}

void DesktopNav::showChat(const QString &chatId)
{
    if (chatId.isEmpty())
        return;
    const bool change = _section != DeskSection::chats || _openChatId != chatId;
    _section = DeskSection::chats;
    _openChatId = chatId;
    if (change)
        emit changed();
}

void DesktopNav::clearChatIf(const QString &chatId)
{
    if (!_openChatId || *_openChatId != chatId)
        return;
    _openChatId.reset();
    emit changed();
}

void DesktopNav::bindUser(const QString &userId)
{
    // An unset id equals no string, not even an empty one, so the first call gets through.
    if (_boundUserId == userId)
        return;
    _boundUserId = userId;
    _section = DeskSection::chats;
    _openChatId.reset();
    emit changed();
}

QString DesktopNav::badgeText(int count) const
{
    return railBadgeText(count);
}

QString railBadgeText(int count)
{
    if (count <= 0)
        return {};
    if (count > 99)
        return QStringLiteral("99+");
    return QString::number(count);
}
