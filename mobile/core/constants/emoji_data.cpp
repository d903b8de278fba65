/*
 * Builds one constant table of emojis grouped by category on first use and answers the other
 * queries from it. The full list, the names and the emojis at an index are collected anew per
 * call, while membership tests use a hash set filled once from the full list. Since the table
 * cannot change, that set cannot fall out of step with it.
 */
#include "mobile/core/constants/emoji_data.h"

#include <QSet>

namespace {

QStringList split(const char *joined)
{
    // Adjacent literals are joined before they get here, so each piece but the last must end in a
    // space, or two emojis would merge into one entry.
    return QString::fromUtf8(joined).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

const QList<EmojiData::Category> &EmojiData::categories()
{
    // Five entries carry U+FE0F after their base character ("☹️", "✌️", "❤️", "❣️", "☀️") so
    // that they draw in colour rather than as text glyphs.
    static const QList<Category> table{
        {QStringLiteral("表情"),
            split("😀 😁 😂 🤣 😃 😄 😅 😆 😉 😊 😋 😎 😍 😘 🥰 😗 😙 😚 🙂 🤗 🤩 🤔 🤨 😐 😑 😶 🙄 😏 😣 "
                  "😥 "
                  "😮 🤐 😯 😪 😫 🥱 😴 😌 😛 😜 😝 🤤 😒 😓 😔 😕 🙃 🤑 😲 \u2639\uFE0F 🙁 😖 😞 😟 😤 😢 😭 "
                  "😦 "
                  "😧 😨 😩 🤯 😬 😰 😱 🥵 🥶 😳 🤪 😵 😡 😠 🤬 😷 🤒 🤕 🤢 🤮 🤧 😇 🤠 🥳 🤥 "
                  "🤫 🤭 🧐 🤓")},
        {QStringLiteral("手势"),
            split("👍 👎 👌 \u270C\uFE0F 🤞 🤟 🤘 🤙 👋 🤝 👏 🙌 👐 🤲 🙏 💪 👊 ✊ 🤛 "
                  "🤜")},
        {QStringLiteral("爱心"),
            split("\u2764\uFE0F 🧡 💛 💚 💙 💜 🖤 🤍 🤎 💔 \u2763\uFE0F 💕 💞 💓 💗 💖 💘 "
                  "💝")},
        {QStringLiteral("物品"), split("🎉 🔥 ⭐ ✨ 💯 🎁 📷 📎 🎵 ☕ 🎂 🎈 🏆 💡 📌 ✅ ❌ 🌹 🍀 \u2600\uFE0F 🌙 ⚡ 🌈 🐶 🐱")},
    };
    return table;
}

QStringList EmojiData::all()
{
    QStringList out;
    for (const Category &c : categories())
        out += c.emojis;
    return out;
}

bool EmojiData::contains(const QString &emoji)
{
    // Whole strings are compared, so U+2764 without its U+FE0F is not a member.
    static const QSet<QString> members = [] {
        const QStringList list = all();
        return QSet<QString>(list.begin(), list.end());
    }();
    return members.contains(emoji);
}

QStringList EmojiData::categoryNames()
{
    QStringList names;
    for (const Category &c : categories())
        names << c.name;
    return names;
}

QStringList EmojiData::emojisAt(int index)
{
    const auto &table = categories();
    if (index < 0 || index >= table.size())
        return {};
    return table[index].emojis;
}
