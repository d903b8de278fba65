#pragma once

#include <QDateTime>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariantMap>

// The conversation formatters for QML (`ChatFormat.rowTime(date)`). List models compute their roles
// with the C++ functions in chat_format.h directly; this is for views that get raw values.
class ChatFormatQml : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ChatFormat)
    QML_SINGLETON

public:
    using QObject::QObject;

    // An invalid date reads as no time.
    Q_INVOKABLE QString rowTime(const QDateTime &time) const;
    Q_INVOKABLE QString dateSeparator(const QDateTime &time) const;
    Q_INVOKABLE QString clock(const QDateTime &time) const;
    Q_INVOKABLE QString unreadBadge(int count) const;
    Q_INVOKABLE QString newMessageHint(int count) const;
    // Negative reads as no length.
    Q_INVOKABLE QString voiceLength(double seconds) const;
    Q_INVOKABLE QString fileSize(double bytes) const;
    Q_INVOKABLE QString pictureCaption(const QString &source) const;
    // The name a file bubble shows for its message's file name (empty when it has none) and content.
    Q_INVOKABLE QString fileDisplayName(const QString &fileName, const QString &content) const;
    Q_INVOKABLE QString typingLine(const QString &typingText) const;
    Q_INVOKABLE QString draftLine(const QString &draft) const;
    // {title, coord, latitude, longitude} of a location text; an empty map for any other text.
    Q_INVOKABLE QVariantMap location(const QString &content) const;
};
