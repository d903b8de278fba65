#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>

// State of the desktop emoji popover: the selected category, the hovered cell and the emojis picked
// last. One instance per opening, so the category and the hover start afresh each time; the recents
// come back from the key-value store, shared by every user of the computer.
class DesktopEmojiPanelModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList categoryNames READ categoryNames CONSTANT)
    Q_PROPERTY(
        int selectedCategory READ selectedCategory WRITE setSelectedCategory NOTIFY selectedCategoryChanged)
    // The emojis of the selected category.
    Q_PROPERTY(QStringList gridEmojis READ gridEmojis NOTIFY selectedCategoryChanged)
    // "r<n>" for the recent cell at n, "g<n>" for the grid cell at n; empty when none.
    Q_PROPERTY(QString hoveredKey READ hoveredKey NOTIFY hoveredKeyChanged)
    // Newest first, at most kMaxRecents.
    Q_PROPERTY(QStringList recents READ recents NOTIFY recentsChanged)

public:
    static constexpr int kMaxRecents = 16;
    inline static const QString kRecentsKey = QStringLiteral("desktop_recent_emojis");

    explicit DesktopEmojiPanelModel(QObject *parent = nullptr);

    QStringList categoryNames() const { return _categoryNames; }
    int selectedCategory() const { return _selectedCategory; }
    void setSelectedCategory(int index);
    QStringList gridEmojis() const;
    QString hoveredKey() const { return _hoveredKey; }
    QStringList recents() const { return _recents; }

    // Hands the emoji on through `picked` and moves it to the front of the recents.
    Q_INVOKABLE void pick(const QString &emoji);
    Q_INVOKABLE void hoverEnter(const QString &key);
    // Clears the hover only when it still belongs to `key`: the next cell may have entered first.
    Q_INVOKABLE void hoverLeave(const QString &key);

signals:
    void picked(const QString &emoji);
    void selectedCategoryChanged();
    void hoveredKeyChanged();
    void recentsChanged();

private:
    void loadRecents();
    void setHoveredKey(const QString &key);

    QStringList _categoryNames;
    int _selectedCategory = 0;
    QString _hoveredKey;
    QStringList _recents;
};
