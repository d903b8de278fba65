#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QUrl>

// The state of the picture viewer: where its picture loads from, whether it can be saved, and the save
// to the gallery with its one-at-a-time guard.
class ImageViewerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The picture's server path, address or local file path.
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    // "http://", "https://" or "/uploads/" at the start.
    Q_PROPERTY(bool remote READ remote NOTIFY sourceChanged)
    // A local source that the user picked or this client wrote, whose file exists (looked at once per
    // source; other paths and network paths never).
    Q_PROPERTY(bool localExists READ localExists NOTIFY sourceChanged)
    // The address to load; empty when there is nothing that can load.
    Q_PROPERTY(QUrl pictureUrl READ pictureUrl NOTIFY sourceChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY sourceChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)

public:
    explicit ImageViewerModel(QObject *parent = nullptr);

    QString source() const { return _source; }
    void setSource(const QString &source);
    bool remote() const { return _remote; }
    bool localExists() const { return _localExists; }
    QUrl pictureUrl() const { return _pictureUrl; }
    bool canSave() const { return _remote || _localExists; }
    bool saving() const { return _saving; }

    // Saves the picture to the gallery unless a save is running or it cannot be saved; `finished`
    // brings the text to show.
    Q_INVOKABLE void save();

signals:
    void sourceChanged();
    void savingChanged();
    void finished(const QString &text);

private:
    QString _source;
    bool _remote = false;
    bool _localExists = false;
    QUrl _pictureUrl;
    bool _saving = false;
};
