// The own account's demo content: a help page written the way a content system writes one (markup,
// entities, an escaped tag meant to stay visible) and a blocked account, so the help and blocked users
// pages have something true to show. The account routes themselves (settings, profile, password,
// help page) are installed with the session routes; avatar uploads are the uploads family's.
#include "support/fake_backend.h"

using namespace Qt::StringLiterals;

const QString FakeBackend::kDemoHelpTitle = u"使用帮助"_s;

QString FakeBackend::demoHelpContent()
{
    return u"<div class=\"intro\"><P>欢迎使用 TAVRO！以下是常见问题。</P></div>"
           "<p><b>如何添加好友？</b></p><p>在「通讯录」点击右上角的 +，输入对方的 IM 号即可。<br>"
           "对方的 IM 号可以在其「我的二维码」页面找到。</p><br>"
           "<p><b>消息记录会保留多久？</b></p><p>服务器会一直保留；本机只缓存每个会话最近 50 条，"
           "可在「存储与数据」中清除。</p><br>"
           "<p><b>为什么显示&nbsp;&lt;已撤回&gt;？</b></p><p>对方在两分钟内撤回了消息&nbsp;&amp;&nbsp;"
           "该消息不会再显示。<BR/>如有疑问，请联系 &quot;客服小助手&quot;。</p><br>"
           "<p><img src=\"https://tracker.example.com/pixel.gif\">写作 &amp;lt;b&amp;gt; 的文字按原样显示。</p>"_s;
}

QString FakeBackend::seedAccountDemo(const QString &userId)
{
    setHelpPage(kDemoHelpTitle, demoHelpContent());
    NewAccount spam;
    spam.nickname = u"推广小号"_s;
    spam.username = u"promo_bot"_s;
    spam.phone = u"13900009999"_s;
    spam.avatarColor = u"#795548"_s;
    spam.bio = u"低价代购，私聊"_s;
    const QString blocked = addUser(spam);
    blockUser(userId, blocked);
    return blocked;
}
