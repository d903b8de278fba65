#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqml.h>
#include <optional>

// The five sections of the main window, in rail order.
namespace DeskSection {
Q_NAMESPACE
QML_ELEMENT
enum Value {
    chats,
    contacts,
    calls,
    moments,
    account,
    // QML looks enum keys up only when they start with a capital: DeskSection.Chats, ...
    Chats = chats,
    Contacts = contacts,
    Calls = calls,
    Moments = moments,
    Account = account,
};
Q_ENUM_NS(Value)
} // namespace DeskSection

// The window's navigation state: the current section, the conversation open in the conversations
// section and the user this state belongs to. It outlives the main window, so signing out and back in
// as the same user returns to where that user was.
class DesktopNav : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(DeskSection::Value section READ section NOTIFY changed)
    // The open conversation's id; "" for none.
    Q_PROPERTY(QString openChatId READ qmlOpenChatId NOTIFY changed)
    // The bound user's id; "" for none.
    Q_PROPERTY(QString boundUserId READ qmlBoundUserId NOTIFY changed)

public:
    explicit DesktopNav(QObject *parent = nullptr);

    DeskSection::Value section() const { return _section; }
    std::optional<QString> openChatId() const { return _openChatId; }
    std::optional<QString> boundUserId() const { return _boundUserId; }

    // Switches to `section`; the open conversation stays, so coming back shows it again.
    Q_INVOKABLE void select(DeskSection::Value section);
    // Opens the conversation in the conversations section; an empty id does nothing.
    Q_INVOKABLE void showChat(const QString &chatId);
    // Closes the open conversation when it is `chatId` (it was deleted).
    Q_INVOKABLE void clearChatIf(const QString &chatId);
    // Another user starts in the conversations section with nothing open; the same user keeps all.
    Q_INVOKABLE void bindUser(const QString &userId);
    // See railBadgeText.
    Q_INVOKABLE QString badgeText(int count) const;

signals:
    // Emitted once per actual change, synchronously.
    void changed();

private:
    QString qmlOpenChatId() const { return _openChatId.value_or(QString()); }
    QString qmlBoundUserId() const { return _boundUserId.value_or(QString()); }

    DeskSection::Value _section = DeskSection::chats;
    std::optional<QString> _openChatId;
    std::optional<QString> _boundUserId;
};

// The rail badge of a count: "" (no badge) at 0 and below, the digits up to 99, "99+" above.
QString railBadgeText(int count);
