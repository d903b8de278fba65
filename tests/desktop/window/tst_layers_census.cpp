// Every page that the desktop shows in its panel, opened from where the desktop opens it, in the real
// window, with every sheet, dialog, menu and tooltip of the page opened twice. Each time the layer must
// be the one a click at its middle reaches, lie inside the window, keep every press on its controls,
// its background and its handle from reaching anything beneath it (pointer handlers included), and
// close alone on Escape.
#include "desktop/account/account_fixture.h"
#include "mobile/widgets/layers.h"
#include "support/fake_backend_wallet.h"
#include "support/test_shard.h"

#include <QBuffer>
#include <QDirIterator>
#include <QRegularExpression>
#include <QImage>
#include <QQmlComponent>
#include <QQmlContext>
#include <QStyleHints>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

TAVRO_IMPORT_QML_MODULES()

namespace {

// How a row reaches its page and its layer: steps of the form "section:chats", "chat:private",
// "click:<objectName>", "hold:<objectName>" (a long press), "hover:<objectName>" (for a tooltip),
// "type:<objectName>=<text>" (a form field), "reveal:<objectName>" (scrolls its page to it).
struct CensusCase {
    QStringList toPage;
    QString page;
    QStringList toLayer; // empty: the page alone
    QString layer;       // the popup's objectName; "tooltip" for the shared tooltip
};

// Counts whatever reaches it: a press of its tap handler, a drag of its drag handler, a wheel turn.
// One lies over the window's content and one over every layer beneath the layer under test.
const QByteArray kProbe = R"QML(
import QtQuick
Item {
    anchors.fill: parent
    z: 1000000
    property int hits: 0
    TapHandler { onPressedChanged: if (pressed) parent.hits++ }
    DragHandler { target: null; onActiveChanged: if (active) parent.hits++ }
    WheelHandler { onWheel: parent.hits++ }
}
)QML";

} // namespace

Q_DECLARE_METATYPE(CensusCase)

class TstLayersCensus : public QObject {
    Q_OBJECT
    std::unique_ptr<AccountFixture> f;
    QString peer, third, privateChat, groupChat, packetMessage;

    QQuickWindow *window() const { return f->shell->window(); }

    // Every popup made by the window's items (a page's popups are children of the page's items).
    QList<QObject *> popups() const
    {
        QList<QObject *> found;
        QList<QQuickItem *> items{window()->contentItem()};
        for (qsizetype i = 0; i < items.size(); ++i) {
            items += items.at(i)->childItems();
            for (QObject *o : items.at(i)->children()) {
                if (o->inherits("QQuickPopup") && !found.contains(o))
                    found << o;
            }
        }
        return found;
    }
    QObject *shown(const QString &name) const
    {
        if (name == u"tooltip"_s) {
            // The tooltip that every item shares belongs to no item.
            for (QObject *o : LayerHost::of(window())->shown()) {
                if (o->inherits("QQuickToolTip") && o->property("visible").toBool())
                    return o;
            }
            return nullptr;
        }
        for (QObject *o : popups()) {
            if (o->objectName() == name && o->property("visible").toBool())
                return o;
        }
        return nullptr;
    }
    static QQuickItem *frameOf(QObject *popup)
    {
        auto *content = popup ? popup->property("contentItem").value<QQuickItem *>() : nullptr;
        return content ? content->parentItem() : nullptr;
    }
    QObject *panel() const
    {
        QQuickItem *nav = f->item(u"panelNavigator"_s);
        for (QObject *o : popups()) {
            QQuickItem *frame = frameOf(o);
            if (nav && frame && frame->isAncestorOf(nav))
                return o;
        }
        return nullptr;
    }
    // What a click at `point` reaches: the topmost item there, children in the order they are painted
    // (by z, then as made), as the window delivers a press.
    QQuickItem *itemAt(QPointF point) const
    {
        QQuickItem *at = window()->contentItem();
        while (true) {
            QList<QQuickItem *> children = at->childItems();
            std::stable_sort(children.begin(), children.end(),
                [](const QQuickItem *a, const QQuickItem *b) { return a->z() < b->z(); });
            QQuickItem *next = nullptr;
            for (auto it = children.crbegin(); it != children.crend() && !next; ++it) {
                QQuickItem *child = *it;
                if (child->isVisible() && child->opacity() > 0 && child->contains(child->mapFromScene(point)))
                    next = child;
            }
            if (!next)
                return at;
            at = next;
        }
    }
    static QRectF sceneRect(QQuickItem *item)
    {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    }
    static QPointF centre(QQuickItem *item) { return sceneRect(item).center(); }
    void shot() const
    {
        const QString folder = qEnvironmentVariable("TAVRO_CENSUS_SHOTS");
        if (folder.isEmpty())
            return;
        QString name = QString::fromUtf8(QTest::currentDataTag()).replace(u' ', u'_').remove(u':');
        name += qEnvironmentVariableIsSet("TAVRO_CENSUS_DARK") ? u"-dark.png"_s : u"-light.png"_s;
        window()->grabWindow().save(folder + u'/' + name);
    }

    // The shown item of that name in the top layer that holds one, else in the window's content: a
    // page in the panel and the thread beneath it both show bubbles.
    QQuickItem *find(const QString &name) const
    {
        const QList<QObject *> layers = LayerHost::of(window())->shown();
        for (auto it = layers.crbegin(); it != layers.crend(); ++it) {
            if (QQuickItem *frame = frameOf(*it); frame && frame->isVisible()) {
                if (QQuickItem *hit = ShellFixture::inside(frame, name))
                    return hit;
            }
        }
        return f->item(name);
    }

    bool step(const QString &s)
    {
        const QString kind = s.section(u':', 0, 0);
        const QString arg = s.section(u':', 1);
        if (kind == u"section"_s) {
            static const QHash<QString, DeskSection::Value> sections{{u"chats"_s, DeskSection::chats},
                {u"contacts"_s, DeskSection::contacts}, {u"moments"_s, DeskSection::moments},
                {u"account"_s, DeskSection::account}};
            f->nav()->select(sections.value(arg));
            return true;
        }
        if (kind == u"chat"_s) {
            QMetaObject::invokeMethod(f->nav(), "showChat", Q_ARG(QString, arg == u"group"_s ? groupChat : privateChat));
            return QTest::qWaitFor([this] { return f->item(u"messageList"_s) != nullptr; });
        }
        const QString name = kind == u"type"_s ? arg.section(u'=', 0, 0) : arg;
        const QString resolved = QString(name).replace(u"$peer"_s, peer).replace(u"$packet"_s, packetMessage);
        if (!QTest::qWaitFor([&] { return find(resolved) != nullptr; }, 5000)) {
            qWarning() << "not shown:" << resolved;
            return false;
        }
        settleWindow(window());
        QTest::qWait(260); // a popup's or panel's opening transition, during which a click misses
        QQuickItem *target = find(resolved);
        const QPoint at = centre(target).toPoint();
        if (kind == u"reveal"_s) {
            for (QQuickItem *it = target->parentItem(); it; it = it->parentItem()) {
                if (it->inherits("QQuickFlickable")) {
                    auto *content = it->property("contentItem").value<QQuickItem *>();
                    const qreal most = std::max(0.0, it->property("contentHeight").toReal() - it->height());
                    const qreal y = content->mapFromItem(target, QPointF(0, 0)).y() - it->height() / 2;
                    it->setProperty("contentY", std::clamp(y, 0.0, most));
                    break;
                }
            }
            QTest::qWait(100);
        } else if (kind == u"click"_s) {
            QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, at);
        } else if (kind == u"hold"_s) {
            QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, at);
            QTest::qWait(900);
            QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, at);
        } else if (kind == u"hover"_s) {
            QTest::mouseMove(window(), at + QPoint(1, 0));
            QTest::mouseMove(window(), at);
        } else if (kind == u"type"_s) {
            QQuickItem *input = ShellFixture::inside(target, u"formFieldInput"_s);
            (input ? input : target)->forceActiveFocus();
            (input ? input : target)->setProperty("text", arg.section(u'=', 1));
        } else {
            return false;
        }
        return true;
    }
    bool run(const QStringList &steps)
    {
        for (const QString &s : steps) {
            if (!step(s))
                return false;
        }
        return true;
    }

    // A probe over `under`, deleted with it or by the caller.
    QObject *probe(QQuickItem *under)
    {
        QQmlComponent component(&f->shell->engine);
        component.setData(kProbe, QUrl(u"file:///tavro-tests/Probe.qml"_s));
        auto *item = qobject_cast<QQuickItem *>(component.create());
        if (!item) {
            qWarning() << component.errorString();
            return nullptr;
        }
        item->setParentItem(under);
        return item;
    }
    // The points a user presses on a layer: the middle of each of its controls (buttons, fields, and
    // items with tap or drag handlers or a mouse area, its handle included) and a corner of its
    // background.
    static QList<QPair<QString, QPointF>> pressPoints(QQuickItem *frame)
    {
        QList<QPair<QString, QPointF>> points{{u"background"_s, frame->mapToScene(QPointF(4, 4))}};
        QList<QQuickItem *> items{frame};
        for (qsizetype i = 0; i < items.size(); ++i) {
            QQuickItem *it = items.at(i);
            if (!it->isVisible() || it->width() < 1 || it->height() < 1)
                continue;
            items += it->childItems();
            bool control = it->inherits("QQuickAbstractButton") || it->inherits("QQuickTextInput")
                || it->inherits("QQuickTextEdit") || it->inherits("QQuickMouseArea");
            for (QObject *o : it->children())
                control = control || o->inherits("QQuickTapHandler") || o->inherits("QQuickDragHandler");
            const QRectF shown = sceneRect(it).intersected(sceneRect(frame));
            if (control && !shown.isEmpty())
                points << qMakePair(it->objectName().isEmpty() ? QString::fromLatin1(it->metaObject()->className())
                                                                : it->objectName(),
                    shown.center());
        }
        return points;
    }

private slots:
    // The tooltips show on hover, as on a desktop whose theme turns hover effects on.
    void initTestCase() { QGuiApplication::styleHints()->setUseHoverEffects(true); }
    void init()
    {
        // The table's rows are split over the shards; the single cases run in the first.
        const bool tableCase = qstrcmp(QTest::currentTestFunction(), "layersStandAloneAboveWhatOpenedThem") == 0;
        if (!tableCase && !TestShard().runsTheRest())
            QSKIP("run by the first shard");
        f = std::make_unique<AccountFixture>();
        QVERIFY(f->start());
        FakeBackend &b = *f->backend;
        // The viewer opens on the peer's picture.
        QImage png(8, 8, QImage::Format_RGB32);
        png.fill(Qt::darkGreen);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        png.save(&buffer, "PNG");
        peer = b.addUser({.nickname = u"李雷"_s, .username = u"lilei"_s,
            .avatar = b.storeUpload(u"lilei.png"_s, bytes, true)});
        third = b.addUser({.nickname = u"王五"_s, .username = u"wangwu"_s});
        b.money().setBalance(peer, 100);
        b.setCallFeatures({{u"private_voice_enabled"_s, true}, {u"private_video_enabled"_s, true}});
        QCoro::waitFor(f->im().refreshCallFeatures());
        b.makeFriends(f->me, peer);
        b.makeFriends(f->me, third);
        privateChat = b.createPrivateChat(f->me, peer);
        b.postMessageAs(peer, privateChat, u"你好，这是一条消息"_s);
        groupChat = b.createGroup(f->me, u"周末聚会"_s, {peer, third});
        b.setGroupInfo(groupChat, u"本周六下午三点集合"_s);
        b.postMessageAs(peer, groupChat, u"大家好"_s);
        b.money().sendRedPacketAs(peer, privateChat, 1.0, 1, u"恭喜发财"_s);
        QCoro::waitFor(f->im().refreshFriends());
        QCoro::waitFor(f->im().refreshConversations());
        // For looking at the layers: TAVRO_CENSUS_SHOTS=<folder> saves a picture of each, and
        // TAVRO_CENSUS_DARK=1 shows them in the dark theme.
        if (qEnvironmentVariableIsSet("TAVRO_CENSUS_DARK"))
            QCoro::waitFor(f->im().setThemeMode(ThemeMode::dark));
        window()->resize(1200, 800);
        window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window()));
    }
    void cleanup() { f.reset(); }

    void layersStandAloneAboveWhatOpenedThem_data();
    void layersStandAloneAboveWhatOpenedThem();
    void aDoubleClickOnPublishPublishesOnce();
    void openingAPacketClaimsOnceAndOpensNothingBeneath();
    void pressesOnLayersAboveADraftDoNotAskToLeave();
    void aLongMessageStaysInsideThePanel();
    void noPageStacksOrParentsItsPopups();
};

void TstLayersCensus::layersStandAloneAboveWhatOpenedThem_data()
{
    QTest::addColumn<CensusCase>("c");
    const QStringList card{u"section:chats"_s, u"chat:private"_s, u"click:senderAvatar"_s};
    const QStringList conversation = card + QStringList{u"click:cardAction_chat"_s};
    const QStringList groupInfo{u"section:chats"_s, u"chat:group"_s, u"click:infoButton"_s};
    const QStringList publish{u"section:moments"_s, u"click:publishButton"_s};
    const auto account = [](const QString &entry) { return QStringList{u"section:account"_s, u"click:"_s + entry}; };
    const QStringList payout = account(u"deskEntry_payout"_s);
    const QStringList editProfile = account(u"settingsEditProfile"_s);

    const TestShard shard;
    int index = 0;
    const auto row = [&shard, &index](const char *name, const QStringList &toPage, const QString &page,
                         const QStringList &toLayer = {}, const QString &layer = {}) {
        if (shard.keepsRow(index++))
            QTest::newRow(name) << CensusCase{toPage, page, toLayer, layer};
    };
    row("profile card", card, u"profileCard"_s);
    row("profile card: more sheet", card, u"profileCard"_s, {u"click:cardMore"_s}, u"cardSheet"_s);
    row("profile card: call sheet", card, u"profileCard"_s, {u"click:cardAction_call"_s}, u"cardSheet"_s);
    row("profile card: more tooltip", card, u"profileCard"_s, {u"hover:cardMore"_s}, u"tooltip"_s);
    row("profile card: remark dialog", card, u"profileCard"_s,
        {u"click:cardMore"_s, u"click:sheet_remark"_s}, u"remarkDialog"_s);
    row("profile card: block question", card, u"profileCard"_s,
        {u"click:cardMore"_s, u"click:sheet_block"_s}, u"askDialog"_s);
    row("profile card: delete question", card, u"profileCard"_s,
        {u"click:cardMore"_s, u"click:sheet_delete"_s}, u"askDialog"_s);
    row("picture viewer", card + QStringList{u"click:cardAvatar"_s}, u"imageViewerScreen"_s);
    row("picture viewer: save tooltip", card + QStringList{u"click:cardAvatar"_s}, u"imageViewerScreen"_s,
        {u"hover:viewerSave"_s}, u"tooltip"_s);
    row("private details", {u"section:chats"_s, u"chat:private"_s, u"click:infoButton"_s}, u"privateChatInfo"_s);
    row("private details: remark dialog", {u"section:chats"_s, u"chat:private"_s, u"click:infoButton"_s},
        u"privateChatInfo"_s, {u"click:rowRemark"_s}, u"remarkDialog"_s);
    row("private details: clear question", {u"section:chats"_s, u"chat:private"_s, u"click:infoButton"_s},
        u"privateChatInfo"_s, {u"click:rowClear"_s}, u"askDialog"_s);
    row("add friend", {u"section:contacts"_s, u"click:contactAddButton"_s, u"click:addFriend"_s}, u"addFriendScreen"_s);
    row("qr code", account(u"settingsQrCode"_s), u"qrCodeScreen"_s);
    row("group creation", {u"section:contacts"_s, u"click:contactAddButton"_s, u"click:addGroup"_s},
        u"createGroupScreen"_s);
    row("group information", groupInfo, u"groupInfo"_s);
    row("group information: name dialog", groupInfo, u"groupInfo"_s, {u"click:tileName"_s}, u"groupTextDialog"_s);
    row("group information: notice dialog", groupInfo, u"groupInfo"_s, {u"click:tileNotice"_s}, u"groupTextDialog"_s);
    row("group information: leave question", groupInfo, u"groupInfo"_s, {u"reveal:actionDissolve"_s, u"click:actionDissolve"_s}, u"askDialog"_s);
    row("adding members", groupInfo + QStringList{u"click:cell_add"_s}, u"addGroupMembersScreen"_s);
    row("group members", groupInfo + QStringList{u"click:tileMembers"_s}, u"groupMembersScreen"_s);
    row("group members: member sheet", groupInfo + QStringList{u"click:tileMembers"_s}, u"groupMembersScreen"_s,
        {u"click:memberRow_$peer"_s}, u"memberSheet"_s);
    row("moments page", account(u"deskEntry_moments"_s), u"momentsScreen"_s);
    row("moments page: publish tooltip", account(u"deskEntry_moments"_s), u"momentsScreen"_s,
        {u"hover:momentsCamera"_s}, u"tooltip"_s);
    row("publishing", publish, u"publishMomentScreen"_s);
    row("publishing: photo sheet", publish, u"publishMomentScreen"_s, {u"click:bigAddTile"_s}, u"photoSourceSheet"_s);
    row("publishing: leave question", publish, u"publishMomentScreen"_s,
        {u"type:thoughtField=周末愉快"_s, u"click:publishCancel"_s}, u"askDialog"_s);
    row("conversation", conversation, u"chatDetailScreen"_s);
    row("conversation: send red packet", conversation, u"chatDetailScreen"_s,
        {u"click:plusButton"_s, u"click:attach_redPacket"_s}, u"sendRedPacketSheet"_s);
    row("conversation: red packet", conversation, u"chatDetailScreen"_s,
        {u"click:redPacketCard"_s}, u"redPacketDialog"_s);
    row("conversation: message menu", conversation, u"chatDetailScreen"_s,
        {u"hold:bubbleBox"_s}, u"messageMenu"_s);
    row("conversation: info tooltip", conversation, u"chatDetailScreen"_s, {u"hover:chatInfoButton"_s}, u"tooltip"_s);
    row("wallet", account(u"deskEntry_wallet"_s), u"walletScreen"_s);
    row("recharge", account(u"deskEntry_recharge"_s), u"rechargeScreen"_s);
    row("withdrawal", account(u"deskEntry_withdraw"_s), u"withdrawScreen"_s);
    row("payout accounts", payout, u"payoutAccountsScreen"_s);
    row("payout accounts: method sheet", payout, u"payoutAccountsScreen"_s, {u"click:payoutAdd"_s},
        u"payoutMethodPicker"_s);
    row("payout accounts: add tooltip", payout, u"payoutAccountsScreen"_s, {u"hover:payoutAdd"_s}, u"tooltip"_s);
    row("binding", payout + QStringList{u"click:payoutAdd"_s, u"click:payoutMethod_1"_s}, u"bindPayoutScreen"_s);
    row("binding: picture sheet", payout + QStringList{u"click:payoutAdd"_s, u"click:payoutMethod_1"_s},
        u"bindPayoutScreen"_s, {u"click:bindQrPicker"_s}, u"bindQrOptions"_s);
    row("profile", {u"section:account"_s, u"click:accountProfileHeader"_s}, u"profileScreen"_s);
    row("profile editing", editProfile, u"editProfileScreen"_s);
    row("profile editing: picture sheet", editProfile, u"editProfileScreen"_s, {u"click:editProfilePreview"_s},
        u"avatarOptions"_s);
    row("password", account(u"settingsPassword"_s), u"changePasswordScreen"_s);
    row("password: eye tooltip", account(u"settingsPassword"_s), u"changePasswordScreen"_s, {u"hover:eye"_s},
        u"tooltip"_s);
    row("storage", account(u"settingsStorage"_s), u"storageScreen"_s);
    row("storage: clear question", account(u"settingsStorage"_s), u"storageScreen"_s, {u"click:storageClear"_s},
        u"storageQuestion"_s);
    row("blocked users", account(u"settingsBlocked"_s), u"blockedUsersScreen"_s);
    row("help", account(u"settingsHelp"_s), u"helpScreen"_s);
    row("about", account(u"settingsAbout"_s), u"aboutScreen"_s);
}

void TstLayersCensus::layersStandAloneAboveWhatOpenedThem()
{
    QFETCH(CensusCase, c);
    const QRectF windowRect = QRectF(QPointF(0, 0), window()->size()).adjusted(-1, -1, 1, 1);
    QVERIFY(run(c.toPage));
    QTRY_VERIFY(f->item(c.page));
    QTRY_VERIFY(panel() && panel()->property("opened").toBool());
    QQuickItem *page = f->item(c.page);
    QQuickItem *panelFrame = frameOf(panel());
    QVERIFY2(panelFrame->isAncestorOf(page), "the page shows in the panel");
    // The page lays out in the panel's width, not the window's.
    QVERIFY2(sceneRect(page).width() <= sceneRect(panelFrame).width() + 1, qPrintable(c.page));
    QVERIFY(windowRect.contains(sceneRect(panelFrame)));
    // A second page slides into the panel: it is checked once it has come to rest there.
    QTRY_VERIFY(sceneRect(panelFrame).adjusted(-1, -1, 1, 1).contains(sceneRect(page)));
    QVERIFY(panelFrame->isAncestorOf(itemAt(centre(page))));

    if (c.layer.isEmpty()) {
        QTest::qWait(300);
        shot();
        // Escape leaves the page alone: the panel with it when it is the panel's first page.
        const bool first = f->panelPage(0) == page;
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(!f->item(c.page));
        QTest::qWait(300);
        QCOMPARE(panel() == nullptr, first);
        QVERIFY(f->item(u"homeShell"_s));
        return;
    }

    for (int round = 1; round <= 2; ++round) {
        const QString where = u"round %1"_s.arg(round);
        QVERIFY2(run(c.toLayer), qPrintable(where));
        QTRY_VERIFY2(shown(c.layer), qPrintable(where));
        QObject *layer = shown(c.layer);
        QQuickItem *frame = frameOf(layer);
        QVERIFY(frame);
        if (c.layer != u"tooltip"_s)
            QTRY_VERIFY2(layer->property("opened").toBool(), qPrintable(where));
        QTRY_COMPARE(frame->opacity(), 1.0);
        QTest::qWait(100);

        const QRectF rect = sceneRect(frame);
        const QString at = where + u": %1,%2 %3x%4"_s.arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
        // (a) a click at its middle reaches it, (b) it lies inside the window.
        QQuickItem *hit = itemAt(rect.center());
        QVERIFY2(hit == frame || frame->isAncestorOf(hit),
            qPrintable(at + u" reaches "_s + QString::fromLatin1(hit->metaObject()->className()) + u" "_s + hit->objectName()));
        QVERIFY2(windowRect.contains(rect), qPrintable(at));
        // A page's sheets and dialogs take their size from the page, which is the panel's.
        if (c.layer != u"tooltip"_s)
            QVERIFY2(sceneRect(panelFrame).adjusted(-1, -1, 1, 1).contains(rect), qPrintable(at + u": outside the panel"_s));
        // A dimming layer dims the panel too: beside the layer, the panel is beneath its dim.
        if (layer->property("dim").toBool()) {
            const QRectF panelRect = sceneRect(panelFrame);
            QPointF beside;
            for (const QPointF corner : {panelRect.topLeft() + QPointF(6, 6), panelRect.topRight() + QPointF(-6, 6)}) {
                if (!rect.contains(corner))
                    beside = corner;
            }
            QVERIFY2(!beside.isNull(), qPrintable(at));
            QVERIFY2(!panelFrame->isAncestorOf(itemAt(beside)), qPrintable(at + u": the panel shows undimmed beside it"_s));
        }
        // A sheet on the panel's bottom edge rounds its corners as the panel does, so no square
        // corner of it stands out beyond the panel's rounded one.
        const QRectF panelRect = sceneRect(panelFrame);
        if (layer->metaObject()->indexOfProperty("reveal") >= 0 && rect.bottom() >= panelRect.bottom() - 1) {
            const QImage seen = window()->grabWindow();
            const qreal scale = seen.width() / qreal(window()->width());
            const auto pixel = [&](QPointF p) { return seen.pixelColor((p * scale).toPoint()); };
            const QPointF corner(panelRect.left() + 1, panelRect.bottom() - 2);
            QVERIFY2(pixel(corner) != pixel(corner + QPointF(30, 0)),
                qPrintable(at + u": a square corner beyond the panel's round one"_s));
        }
        if (round == 1)
            shot();
        if (c.layer == u"tooltip"_s) {
            QTest::mouseMove(window(), QPoint(2, window()->height() - 2));
            QTRY_VERIFY(!shown(c.layer));
            continue;
        }

        // (c) no press, drag or wheel on it reaches anything beneath: the window's content and the
        // panel each hold a probe.
        std::unique_ptr<QObject> underContent(probe(f->item(u"homeShell"_s)));
        std::unique_ptr<QObject> underPanel(probe(page));
        QVERIFY(underContent && underPanel);
        const QPoint away(1, 1);
        for (const auto &[name, point] : pressPoints(frame)) {
            QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, point.toPoint());
            QTest::mouseMove(window(), (point + QPointF(30, 0)).toPoint());
            QTest::mouseMove(window(), (point + QPointF(60, 0)).toPoint());
            // Released away from the control, so it does not act.
            QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, away);
            QVERIFY2(underContent->property("hits").toInt() == 0 && underPanel->property("hits").toInt() == 0,
                qPrintable(where + u": a press on "_s + name + u" reached beneath"_s));
            QVERIFY2(shown(c.layer), qPrintable(where + u": a press on "_s + name + u" closed it"_s));
        }
        underContent.reset();
        underPanel.reset();

        // (d) Escape closes it alone.
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY2(!shown(c.layer), qPrintable(where));
        QTest::qWait(50);
        QVERIFY2(panel() && f->item(c.page), qPrintable(where + u": Escape closed more than the top layer"_s));
        QTest::qWait(300);
    }
}

// The page closes once the server has answered, and the panel fades out: the second press of a double
// click lands during the fade.
void TstLayersCensus::aDoubleClickOnPublishPublishesOnce()
{
    QVERIFY(run({u"section:moments"_s, u"click:publishButton"_s, u"type:thoughtField=周末愉快"_s}));
    QTRY_VERIFY(find(u"momentPublish"_s) && find(u"momentPublish"_s)->isEnabled());
    f->shell->server.latency = std::chrono::milliseconds(20);
    const QPoint at = centre(find(u"momentPublish"_s)).toPoint();
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::qWait(60);
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, at);
    QTRY_VERIFY(!panel());
    QTest::qWait(200);
    QCOMPARE(f->shell->server.count(u"POST"_s, u"/api/v1/moments"_s), 1);
}

// "開" lies over the conversation's packet bubble: its press must claim once and not also tap the
// bubble, which would open the packet's dialog again.
void TstLayersCensus::openingAPacketClaimsOnceAndOpensNothingBeneath()
{
    QVERIFY(run({u"section:chats"_s, u"chat:private"_s, u"click:senderAvatar"_s, u"click:cardAction_chat"_s,
        u"click:redPacketCard"_s}));
    QTRY_VERIFY(shown(u"redPacketDialog"_s) && shown(u"redPacketDialog"_s)->property("opened").toBool());
    QTRY_VERIFY(find(u"openButton"_s));
    QVERIFY(step(u"click:openButton"_s));
    QTRY_VERIFY(find(u"resultText"_s));
    QTest::qWait(300);
    int claims = 0;
    for (const FakeRequest &r : f->shell->server.requests())
        claims += r.path.endsWith(u"/claim"_s) ? 1 : 0;
    QCOMPARE(claims, 1);
    int dialogs = 0;
    for (QObject *o : popups())
        dialogs += o->objectName() == u"redPacketDialog"_s && o->property("visible").toBool() ? 1 : 0;
    QCOMPARE(dialogs, 1);
}

// With a draft the panel asks before a press beside it throws the draft away; a press on a layer above
// the panel is that layer's.
void TstLayersCensus::pressesOnLayersAboveADraftDoNotAskToLeave()
{
    QVERIFY(run({u"section:moments"_s, u"click:publishButton"_s, u"type:thoughtField=周末愉快"_s}));
    for (int round = 1; round <= 2; ++round) {
        QVERIFY(step(u"click:bigAddTile"_s));
        QTRY_VERIFY(shown(u"photoSourceSheet"_s) && shown(u"photoSourceSheet"_s)->property("opened").toBool());
        QQuickItem *sheet = frameOf(shown(u"photoSourceSheet"_s));
        // Its background, then beside both the sheet and the panel, which closes the sheet alone.
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, sheet->mapToScene(QPointF(4, 4)).toPoint());
        QTest::qWait(100);
        QVERIFY(!shown(u"askDialog"_s));
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QTRY_VERIFY(!shown(u"photoSourceSheet"_s));
        QTest::qWait(300);
        QVERIFY2(!shown(u"askDialog"_s), "a press on the sheet asked to leave the draft");
        QVERIFY(panel());

        // The file picker of the album entry: presses on it, then Escape, which closes it alone.
        QVERIFY(step(u"click:bigAddTile"_s));
        QTRY_VERIFY(shown(u"photoSourceSheet"_s) && shown(u"photoSourceSheet"_s)->property("opened").toBool());
        QVERIFY(step(u"click:sheet_album"_s));
        // The picker is made for each pick and goes once it has closed.
        QPointer<QObject> picker;
        QTRY_VERIFY((picker = LayerHost::of(window())->top()) && picker != panel()
            && picker->objectName() != u"photoSourceSheet"_s && picker->property("opened").toBool());
        QQuickItem *frame = frameOf(picker);
        for (const QPointF corner : {QPointF(8, 8), QPointF(frame->width() - 8, 8), QPointF(8, frame->height() - 8),
                 QPointF(frame->width() - 8, frame->height() - 8)}) {
            QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, frame->mapToScene(corner).toPoint());
            QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
        }
        QTest::qWait(300);
        QVERIFY2(!shown(u"askDialog"_s), "a press on the file picker asked to leave the draft");
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(!picker || !picker->property("visible").toBool());
        QTest::qWait(300);
        QVERIFY(!shown(u"askDialog"_s));
        QVERIFY(panel());
    }
    // Beside the panel with nothing above it, the question comes.
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTRY_VERIFY(shown(u"askDialog"_s));
}

// The bubble's width limit is a share of the page's width, and the page is the panel.
void TstLayersCensus::aLongMessageStaysInsideThePanel()
{
    const QString id = f->backend->postMessageAs(peer, privateChat, QString(u"很长的一条消息，"_s).repeated(40));
    QCoro::waitFor(f->im().refreshMessages(privateChat));
    QVERIFY(run({u"section:chats"_s, u"chat:private"_s, u"click:senderAvatar"_s, u"click:cardAction_chat"_s}));
    QTRY_VERIFY(find(u"bubble_"_s + id));
    settleWindow(window());
    QQuickItem *box = ShellFixture::inside(find(u"bubble_"_s + id), u"bubbleBox"_s);
    QVERIFY(box);
    const QRectF panelRect = sceneRect(frameOf(panel()));
    QVERIFY2(panelRect.contains(sceneRect(box)), qPrintable(u"%1 wide in a %2 wide panel"_s.arg(box->width()).arg(panelRect.width())));
}

// The layer host alone stacks popups: outside it no popup sets its own z or climbs to the window's
// overlay to get above something (a parent for its geometry, such as its page, is its own). Popup
// types are Qt's own and every QML file whose root object is one of them.
void TstLayersCensus::noPageStacksOrParentsItsPopups()
{
    const QStringList host{u"desktop/widgets/DialogHost.qml"_s, u"desktop/shell/WindowLayer.qml"_s};
    QHash<QString, QString> texts;
    QHash<QString, QString> rootTypes;
    static const QRegularExpression opening(u"^\\s*([A-Z][\\w.]*)\\s*\\{"_s, QRegularExpression::MultilineOption);
    for (const char *folder : {"desktop", "mobile"}) {
        QDirIterator it(QStringLiteral(TAVRO_SOURCE_DIR "/") + QString::fromLatin1(folder), {u"*.qml"_s}, QDir::Files,
            QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile qml(path);
            QVERIFY(qml.open(QIODevice::ReadOnly));
            const QString relative = QDir(QStringLiteral(TAVRO_SOURCE_DIR)).relativeFilePath(path);
            texts.insert(relative, QString::fromUtf8(qml.readAll()));
            rootTypes.insert(relative, opening.match(texts.value(relative)).captured(1));
        }
    }
    QVERIFY(texts.size() > 50);
    QSet<QString> popupTypes{u"Popup"_s, u"Dialog"_s, u"Menu"_s, u"Drawer"_s, u"ToolTip"_s};
    for (bool grew = true; grew;) {
        grew = false;
        for (auto it = rootTypes.cbegin(); it != rootTypes.cend(); ++it) {
            const QString type = QFileInfo(it.key()).baseName();
            if (popupTypes.contains(it.value()) && !popupTypes.contains(type)) {
                popupTypes.insert(type);
                grew = true;
            }
        }
    }

    QStringList offenders;
    static const QRegularExpression token(u"([A-Z][\\w.]*)?\\s*\\{|\\}|^\\s*(z\\s*:|parent\\s*:\\s*[\\w.]*[Oo]verlay)"_s);
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        if (host.contains(it.key()))
            continue;
        static const QRegularExpression madeInOverlay(u"createObject\\(\\s*Overlay\\.overlay"_s);
        if (it.value().contains(madeInOverlay))
            offenders << it.key() + u": made in the overlay"_s;
        const QStringList lines = it.value().split(u'\n');
        QStringList scopes; // the object type of each open brace; empty for a script block
        for (qsizetype n = 0; n < lines.size(); ++n) {
            const QString line = lines.at(n).section(u"//"_s, 0, 0);
            auto matches = token.globalMatch(line);
            while (matches.hasNext()) {
                const auto m = matches.next();
                if (m.captured(0).endsWith(u'{'))
                    scopes << m.captured(1);
                else if (m.captured(0) == u"}"_s)
                    scopes.isEmpty() ? void() : scopes.removeLast();
                else if (!scopes.isEmpty() && popupTypes.contains(scopes.constLast()))
                    offenders << u"%1:%2"_s.arg(it.key()).arg(n + 1);
            }
        }
    }
    QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(u", "_s)));
}

QTEST_MAIN(TstLayersCensus)
#include "tst_layers_census.moc"
