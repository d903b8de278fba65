// The letters on the avatars of every view that shows a person or a conversation: a person's come from
// their own nickname and a conversation's from its own title, whatever remark the user gave the person.
#include "mobile/providers_chats/provider_fixture.h"
#include "desktop/calls/calls_workspace_model.h"
#include "desktop/chats/chat_list_model.h"
#include "desktop/contacts/contact_list_model.h"
#include "desktop/contacts/contacts_workspace_model.h"
#include "mobile/screens/account/blocked_users_model.h"
#include "mobile/screens/call/voice_call_screen_model.h"
#include "mobile/screens/chat/conversation_view_model.h"
#include "mobile/screens/chat/private_chat_info_model.h"
#include "mobile/screens/profile/profile_card_model.h"

#include <QtTest>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The signed-in user, whose id is also the key under which the friends and remarks are stored.
const QString kMe = u"1"_s;
const QString kWang = u"2"_s; // 王浩然, whom the user calls by a remark
const QString kLin = u"3"_s; // "😀林雨桐"
const QString kChat = u"c1"_s;

// The value of the role named `role` in the first row whose `keyRole` is `key`.
QString roleOf(const QAbstractItemModel *model, const QByteArray &keyRole, const QString &key, const QByteArray &role)
{
    // roleNames() maps numbers to names, so key() searches it backwards. A name the model lacks
    // gives -1, which matches no role.
    const QHash<int, QByteArray> names = model->roleNames();
    const int k = names.key(keyRole, -1);
    const int r = names.key(role, -1);
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (index.data(k).toString() == key)
            return index.data(r).toString();
    }
    // A visible marker makes a missing row fail with a telling text, where an empty string could
    // pass for empty letters.
    return u"<no row>"_s;
}

using View = std::function<QString(ProviderFixture &)>;

// The caller owns the model. Each view keeps it in a local variable, so it is gone before
// cleanup() tears the provider down.
template <typename M> std::unique_ptr<M> bound(ProviderFixture &f)
{
    auto m = std::make_unique<M>();
    m->setProvider(f.im.get());
    return m;
}

// Kind 1 is a private call with Wang as the peer and reads the screen's own letters; any other
// kind reads the row of the given member. The call is stored in the session before the model is
// bound, and its id s1 is the one the model is then given.
QString callScreenLetters(ProviderFixture &f, int kind, const QString &member)
{
    ActiveCall call;
    call.sessionId = u"s1"_s;
    call.peerId = kind == 1 ? kWang : kMe;
    call.kind = kind;
    call.title = u"群"_s;
    call.joinedIds = {member};
    call.phase = CallPhase::active;
    sessionOf(f.im).calls.activeCall = call;
    auto m = bound<VoiceCallScreenModel>(f);
    m->setSessionId(u"s1"_s);
    if (kind == 1)
        return m->avatarInitials();
    return roleOf(m->joinedMembers(), "userId", member, "memberLetters");
}

// The rows are read straight after sync(), without returning to the event loop.
QString callHistoryLetters(ProviderFixture &f, const QString &peer)
{
    auto m = bound<CallsWorkspaceModel>(f);
    m->sync();
    return roleOf(m->rows(), "peerId", peer, "letters");
}

} // namespace

// The macro has to stand at global scope, hence after the namespace is closed. It lets a View
// travel through addColumn and QFETCH.
Q_DECLARE_METATYPE(View)

class TstAvatarLetters : public QObject {
    Q_OBJECT

    ProviderFixture f;

private slots:
    // Runs before each data row, so a view may change the state without affecting the next one.
    // Nicknames and remarks begin with different characters (王 against S, 😀 against 雨), and the
    // letter a view returns therefore tells which name it used.
    void init()
    {
        f.setUp();
        f.actAs(kMe);
        User wang = person(kWang, u"王浩然"_s);
        User lin = person(kLin, u"😀林雨桐"_s);
        sessionOf(f.im).users.knownUsers = {{kWang, wang}, {kLin, lin}};
        sessionOf(f.im).users.friendIds[kMe] = {kWang, kLin};
        keptOf(f.im).remarks[kMe] = {{kWang, u"Sunny"_s}, {kLin, u"雨桐"_s}};
        // The title is the nickname, while the remark for the same person is Sunny, so the two
        // sources can be told apart for conversations too.
        Chat c = chat(kChat, u"王浩然"_s, ChatType::privateChat, {kWang});
        sessionOf(f.im).chats.list = {c};
        Message m;
        m.id = u"m1"_s;
        m.conversationId = kChat;
        m.senderId = kWang;
        m.content = u"你好"_s;
        m.createdAt = QDateTime::currentDateTime();
        sessionOf(f.im).messages.byChat[kChat] = {m};
        CallRecord known;
        known.id = u"k1"_s;
        known.peerId = kWang;
        known.startedAt = QDateTime::currentDateTime();
        // A copy of the known record, differing in its id and peer. Users 77 and 78 are not among
        // the known users, so the nickname stored in the record is the one source for their
        // letters.
        CallRecord stranger = known;
        stranger.id = u"k2"_s;
        stranger.peerId = u"77"_s;
        stranger.peerNickname = u"😀林雨桐"_s;
        CallRecord lower = known;
        lower.id = u"k3"_s;
        lower.peerId = u"78"_s;
        lower.peerNickname = u"sam"_s;
        sessionOf(f.im).calls.history = {known, stranger, lower};
        // The blocked list is loaded from the server instead of the session, so the reply must
        // carry both the nickname and the remark.
        f.ok(u"GET"_s, u"/api/v1/friends/blocked"_s,
            QJsonArray{userJson(kWang, u"王浩然"_s, {{u"remark"_s, u"Sunny"_s}})});
    }
    void cleanup() { f.tearDown(); }

    // Qt Test calls this before init(), when the fixture holds no data yet. Each row therefore
    // stores a function, and letters() runs it on the fixture once that is filled.
    void letters_data()
    {
        QTest::addColumn<View>("view");
        QTest::addColumn<QString>("letters");
        // The person's own letters, not the remark's "S".
        QTest::newRow("call screen, private call") << View([](ProviderFixture &f) {
            return callScreenLetters(f, 1, kWang);
        }) << u"王"_s;
        QTest::newRow("call history") << View([](ProviderFixture &f) { return callHistoryLetters(f, kWang); })
                                      << u"王"_s;
        QTest::newRow("call history detail") << View([](ProviderFixture &f) {
            auto m = bound<CallsWorkspaceModel>(f);
            m->sync();
            // The detail belongs to the selected record, and k1 is the call with Wang.
            m->select(u"k1"_s);
            return m->detailLetters();
        }) << u"王"_s;
        QTest::newRow("blocked list") << View([](ProviderFixture &f) {
            auto m = std::make_unique<BlockedUsersModel>();
            // The provider is handed over as a property here, so bound() is not used.
            m->setProperty("provider", QVariant::fromValue(f.im.get()));
            m->load();
            // Loading is asynchronous. The separate marker tells a list that did not arrive from
            // one with wrong letters.
            if (!QTest::qWaitFor([&] { return m->users()->rowCount() > 0; }))
                return u"<not loaded>"_s;
            return roleOf(m->users(), "userId", kWang, "initials");
        }) << u"王"_s;
        QTest::newRow("private details") << View([](ProviderFixture &f) {
            auto m = bound<PrivateChatInfoModel>(f);
            m->setChatId(kChat);
            return m->info().value(u"initials"_s).toString();
        }) << u"王"_s;
        QTest::newRow("profile card") << View([](ProviderFixture &f) {
            auto m = bound<ProfileCardModel>(f);
            m->setUserId(kWang);
            return m->card().value(u"initials"_s).toString();
        }) << u"王"_s;
        QTest::newRow("contacts list") << View([](ProviderFixture &f) {
            auto m = bound<ContactListModel>(f);
            m->sync();
            return roleOf(m.get(), "userId", kWang, "initials");
        }) << u"王"_s;
        QTest::newRow("contacts pane") << View([](ProviderFixture &f) {
            auto m = bound<ContactsWorkspaceModel>(f);
            m->setSelectedId(kWang);
            return m->detail().value(u"initials"_s).toString();
        }) << u"王"_s;
        QTest::newRow("conversation message row") << View([](ProviderFixture &f) {
            ConversationViewModel vm(f.im.get(), kChat);
            return roleOf(vm.messages(), "messageId", u"m1"_s, "avatarInitials");
        }) << u"王"_s;
        // The conversation's own title, not its display title (the remark).
        QTest::newRow("conversation row") << View([](ProviderFixture &f) {
            auto m = bound<ChatListModel>(f);
            m->sync();
            return roleOf(m.get(), "chatId", kChat, "initials");
        }) << u"王"_s;
        QTest::newRow("conversation header") << View([](ProviderFixture &f) {
            ConversationViewModel vm(f.im.get(), kChat);
            return vm.initials();
        }) << u"王"_s;
        // Their own rules: the shown name's first character, upper-cased in a group call and as it is
        // in the history; an emoji is one character there.
        QTest::newRow("group call member by the shown name") << View([](ProviderFixture &f) {
            // The shown name is the remark Sunny, so S is expected although the nickname begins
            // with 王.
            return callScreenLetters(f, 2, kWang);
        }) << u"S"_s;
        QTest::newRow("group call member, emoji first") << View([](ProviderFixture &f) {
            // With the remark 雨桐 in place the letter would be 雨. Removing it makes the nickname
            // 😀林雨桐 the shown name. The emoji takes two UTF-16 units in a QString, so taking one
            // QChar would cut it in half.
            keptOf(f.im).remarks[kMe].remove(kLin);
            return callScreenLetters(f, 2, kLin);
        }) << u"😀"_s;
        QTest::newRow("history row without a user, emoji first")
            << View([](ProviderFixture &f) { return callHistoryLetters(f, u"77"_s); }) << u"😀"_s;
        // The nickname sam gives "s", where a group call would give "S".
        QTest::newRow("history row without a user is not upper-cased")
            << View([](ProviderFixture &f) { return callHistoryLetters(f, u"78"_s); }) << u"s"_s;
    }
    void letters()
    {
        QFETCH(View, view);
        QFETCH(QString, letters);
        QCOMPARE(view(f), letters);
    }
};

QTEST_MAIN(TstAvatarLetters)
#include "tst_avatar_letters.moc"
