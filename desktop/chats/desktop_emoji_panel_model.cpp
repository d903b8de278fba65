#include "desktop/chats/desktop_emoji_panel_model.h"

#include "mobile/core/constants/emoji_data.h"
#include "mobile/core/io/key_value_store.h"

DesktopEmojiPanelModel::DesktopEmojiPanelModel(QObject *parent)
    : QObject(parent)
    , _categoryNames(EmojiData::categoryNames())
{
    loadRecents();
}

void DesktopEmojiPanelModel::loadRecents()
{
    QStringList stored;
    try {
        stored = KeyValueStore::instance().list(kRecentsKey).value_or(QStringList());
    } catch (const KeyValueStoreError &) {
        // Without the store the picker still works; it just starts without recents.
        return;
    }
    // Entries another version wrote may not be in this table; they stay stored until the next pick.
    QStringList kept;
    for (const QString &e : stored) {
        if (kept.size() >= kMaxRecents)
            break;
        if (EmojiData::contains(e))
            kept << e;
    }
    if (kept != _recents) {
        _recents = kept;
        emit recentsChanged();
    }
}

void DesktopEmojiPanelModel::setSelectedCategory(int index)
{
    if (index < 0 || index >= _categoryNames.size() || index == _selectedCategory)
        return;
    _selectedCategory = index;
    emit selectedCategoryChanged();
}

QStringList DesktopEmojiPanelModel::gridEmojis() const
{
    return EmojiData::emojisAt(_selectedCategory);
}

void DesktopEmojiPanelModel::pick(const QString &emoji)
{
    emit picked(emoji);
    QStringList next{emoji};
    for (const QString &e : std::as_const(_recents)) {
        if (e != emoji)
            next << e;
    }
    if (next.size() > kMaxRecents)
        next = next.mid(0, kMaxRecents);
    if (next != _recents) {
        _recents = next;
        emit recentsChanged();
    }
    try {
        KeyValueStore::instance().setList(kRecentsKey, _recents);
    } catch (const KeyValueStoreError &) {
        // The pick is already in the text; losing the remembered order is the lesser harm.
    }
}

void DesktopEmojiPanelModel::hoverEnter(const QString &key)
{
    setHoveredKey(key);
}

void DesktopEmojiPanelModel::hoverLeave(const QString &key)
{
    if (_hoveredKey == key)
        setHoveredKey(QString());
}

void DesktopEmojiPanelModel::setHoveredKey(const QString &key)
{
    if (_hoveredKey == key)
        return;
    _hoveredKey = key;
    emit hoveredKeyChanged();
}
