#pragma once

#include "mobile/models/keyed_row_model.h"
#include "mobile/providers/im_provider.h"
#include "mobile/screens/provider_bound_model.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// One cell of the member grid: a member, or the "+" or "−" action after the members.
struct GroupGridCell {
    QString key; // "member:<id>", "action:add", "action:remove"
    QString kind; // "member", "add", "remove"
    QString userId;
    QString label;
    QString initials;
    quint32 avatarColor = 0;
    QString avatar;
    bool known = false; // the directory knows the user
    bool removable = false;
    bool active = false; // the "−" cell while remove mode is on

    bool operator==(const GroupGridCell &) const = default;
};

// The cells of the group page's member grid, at most 20, in the profile's member order.
class GroupMemberGridModel : public KeyedRowModel<GroupGridCell> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by GroupInfoModel")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        UserIdRole,
        LabelRole,
        InitialsRole,
        AvatarColorRole,
        AvatarRole,
        KnownRole,
        RemovableRole,
        ActiveRole,
    };

    using KeyedRowModel::KeyedRowModel;
    int count() const { return keyedRowCount(); }
    QHash<int, QByteArray> roleNames() const override;
    void show(const QList<GroupGridCell> &cells);

signals:
    void countChanged();

protected:
    const QString &keyOf(const GroupGridCell &cell) const override { return cell.key; }
    QVariant roleData(const GroupGridCell &cell, int role) const override;
};

// The group information page: who may see and change what, the member grid, the editors' limits and
// every request the page makes. It reads the provider again on each change, so every tile and switch
// shows the stored conversation and profile; an answer that comes after the page is gone shows
// nothing.
class GroupInfoModel : public ProviderBoundModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString chatId READ chatId WRITE setChatId NOTIFY chatIdChanged)
    // False when the provider holds no such group conversation or no profile for it.
    Q_PROPERTY(bool exists READ exists NOTIFY infoChanged)
    Q_PROPERTY(QString title READ title NOTIFY infoChanged)
    Q_PROPERTY(int memberCount READ memberCount NOTIFY infoChanged)
    Q_PROPERTY(GroupMemberGridModel *grid READ grid CONSTANT)
    // The grid cannot hold every member: "查看更多群成员" is offered.
    Q_PROPERTY(bool moreMembers READ moreMembers NOTIFY infoChanged)
    Q_PROPERTY(bool removeMode READ removeMode NOTIFY infoChanged)
    Q_PROPERTY(bool canManage READ canManage NOTIFY infoChanged)
    Q_PROPERTY(bool canEdit READ canEdit NOTIFY infoChanged)
    Q_PROPERTY(bool canInvite READ canInvite NOTIFY infoChanged)
    Q_PROPERTY(bool isOwner READ isOwner NOTIFY infoChanged)
    Q_PROPERTY(QString groupName READ groupName NOTIFY infoChanged)
    // The notice as stored, and as the tile shows it ("未设置" for none).
    Q_PROPERTY(QString notice READ notice NOTIFY infoChanged)
    Q_PROPERTY(QString noticeShown READ noticeShown NOTIFY infoChanged)
    // My group nickname as stored (untrimmed, the editor's start), and as the tile shows it.
    Q_PROPERTY(QString myNickname READ myNickname NOTIFY infoChanged)
    Q_PROPERTY(QString myNicknameShown READ myNicknameShown NOTIFY infoChanged)
    Q_PROPERTY(bool pinned READ pinned NOTIFY infoChanged)
    Q_PROPERTY(bool muted READ muted NOTIFY infoChanged)
    Q_PROPERTY(bool muteAll READ muteAll NOTIFY infoChanged)
    Q_PROPERTY(bool onlyAdminsCanInvite READ onlyAdminsCanInvite NOTIFY infoChanged)
    Q_PROPERTY(bool onlyAdminsCanEditInfo READ onlyAdminsCanEditInfo NOTIFY infoChanged)
    Q_PROPERTY(int nameMaxLength READ nameMaxLength CONSTANT)
    Q_PROPERTY(int noticeMaxLength READ noticeMaxLength CONSTANT)
    Q_PROPERTY(int noticeMaxLines READ noticeMaxLines CONSTANT)
    Q_PROPERTY(int nicknameMaxLength READ nicknameMaxLength CONSTANT)

public:
    static constexpr int kGridColumns = 5;
    static constexpr int kGridRows = 4;
    static constexpr int kGridCells = kGridColumns * kGridRows;
    static constexpr int kNameMaxLength = 30;
    static constexpr int kNoticeMaxLength = 200;
    static constexpr int kNoticeMaxLines = 5;
    static constexpr int kNicknameMaxLength = ImProvider::kMaxGroupNicknameLength;
    inline static const QString kNotSet = QStringLiteral("未设置");
    inline static const QString kHistoryCleared = QStringLiteral("聊天记录已清空");

    explicit GroupInfoModel(QObject *parent = nullptr);

    QString chatId() const { return _chatId; }
    void setChatId(const QString &id);

    bool exists() const { return _chat.has_value() && _profile.has_value(); }
    QString title() const;
    int memberCount() const { return _profile ? int(_profile->members.size()) : 0; }
    GroupMemberGridModel *grid() { return &_grid; }
    bool moreMembers() const;
    bool removeMode() const { return _removeMode; }
    bool canManage() const { return _canManage; }
    bool canEdit() const { return _canEdit; }
    bool canInvite() const;
    bool isOwner() const { return _isOwner; }
    QString groupName() const { return _chat ? _chat->title : QString(); }
    QString notice() const { return _profile ? _profile->description : QString(); }
    QString noticeShown() const;
    QString myNickname() const;
    QString myNicknameShown() const;
    bool pinned() const { return _chat && _chat->isPinned; }
    bool muted() const { return _chat && _chat->isMuted; }
    bool muteAll() const { return _profile && _profile->muteAll; }
    bool onlyAdminsCanInvite() const { return _profile && _profile->onlyAdminsCanInvite; }
    bool onlyAdminsCanEditInfo() const { return _profile && _profile->onlyAdminsCanEditInfo; }
    int nameMaxLength() const { return kNameMaxLength; }
    int noticeMaxLength() const { return kNoticeMaxLength; }
    int noticeMaxLines() const { return kNoticeMaxLines; }
    int nicknameMaxLength() const { return kNicknameMaxLength; }

    // A tap on a member cell: removes a removable member at once, otherwise asks for the card.
    Q_INVOKABLE void tapMember(const QString &userId);
    // The "+" cell ends remove mode before the add page opens; the "−" cell flips it.
    Q_INVOKABLE void endRemoveMode();
    Q_INVOKABLE void toggleRemoveMode();

    Q_INVOKABLE void togglePin();
    Q_INVOKABLE void toggleMute();
    Q_INVOKABLE void setMuteAllOn(bool on);
    Q_INVOKABLE void setOnlyAdminsCanInviteOn(bool on);
    Q_INVOKABLE void setOnlyAdminsCanEditInfoOn(bool on);

    // The editors' answers, the field's text as typed: each is trimmed here. An empty name sends
    // nothing; an empty notice or nickname clears it.
    Q_INVOKABLE void saveGroupName(const QString &text);
    Q_INVOKABLE void saveNotice(const QString &text);
    Q_INVOKABLE void saveNickname(const QString &text);

    // Run after the user confirmed.
    Q_INVOKABLE void clearHistory();
    // The owner gets the transfer hint and nothing else; anyone else the question first.
    Q_INVOKABLE void requestLeave();
    Q_INVOKABLE void leave();
    Q_INVOKABLE void dissolve();

signals:
    void chatIdChanged();
    void infoChanged();
    // The group pages' own short message (1 second).
    void toast(const QString &text);
    // An ordinary snack bar (4 seconds).
    void snack(const QString &text);
    void profileRequested(const QString &userId);
    void leaveConfirmationRequested();
    // Leave or dissolve succeeded: the conversation and its profile are gone.
    void groupLeft();

private:
    void _reread() override;
    void _runGroupRequest(QCoro::Task<std::optional<QString>> &&request, const char *what);
    static QCoro::Task<void> _reportGroupRequest(
        QPointer<GroupInfoModel> self, QCoro::Task<std::optional<QString>> request);
    static QCoro::Task<void> _reportMute(QPointer<GroupInfoModel> self, QPointer<ImProvider> provider, QString chatId);
    static QCoro::Task<void> _reportDeparture(
        QPointer<GroupInfoModel> self, QCoro::Task<std::optional<QString>> request);

    QString _chatId;
    std::optional<Chat> _chat;
    std::optional<GroupProfile> _profile;
    QString _me;
    bool _canManage = false;
    bool _canEdit = false;
    bool _isOwner = false;
    bool _removeMode = false;
    GroupMemberGridModel _grid;
};
