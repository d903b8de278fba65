#pragma once

#include "mobile/models/keyed_row_model.h"
#include "mobile/providers/im_provider.h"
#include "mobile/screens/moments/moment_text.h"
#include "mobile/widgets/file_picker.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqml.h>
#include <qcoro/qcorotask.h>

// One photo of the moment being written: its bytes stay in memory, shown through DraftPhotoProvider.
struct DraftPhoto {
    QString key;
    QByteArray bytes;
    QString fileName;
    bool operator==(const DraftPhoto &) const = default;
};

class DraftPhotoListModel : public KeyedRowModel<DraftPhoto> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by PublishMomentModel")

public:
    enum Role { KeyRole = Qt::UserRole + 1, SourceRole, FileNameRole };
    using KeyedRowModel::KeyedRowModel;
    QHash<int, QByteArray> roleNames() const override;
    void show(const QList<DraftPhoto> &photos) { setRows(photos); }

protected:
    const QString &keyOf(const DraftPhoto &row) const override { return row.key; }
    QVariant roleData(const DraftPhoto &row, int role) const override;
};

// The page that writes a moment: up to 1000 characters and nine photos, picked from the album (as many
// as are still free) or the camera, and "发表" while there is something to publish. A failed publication
// keeps everything entered; nothing is stored for later.
class PublishMomentModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(ImProvider *provider MEMBER _provider NOTIFY providerChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    // The text field's limit in characters; what the field holds is published as it stands.
    Q_PROPERTY(int maxTextLength READ maxTextLength CONSTANT)
    Q_PROPERTY(DraftPhotoListModel *photos READ photos CONSTANT)
    Q_PROPERTY(int photoCount READ photoCount NOTIFY photosChanged)
    Q_PROPERTY(QStringList photoSources READ photoSources NOTIFY photosChanged)
    Q_PROPERTY(bool canPublish READ canPublish NOTIFY canPublishChanged)
    Q_PROPERTY(bool publishing READ publishing NOTIFY publishingChanged)
    Q_PROPERTY(bool picking READ picking NOTIFY pickingChanged)

public:
    explicit PublishMomentModel(QObject *parent = nullptr);
    ~PublishMomentModel() override;

    void classBegin() override { }
    void componentComplete() override;

    QString text() const { return _text; }
    static int maxTextLength() { return momenttext::kMaxTextLength; }
    void setText(const QString &text);
    DraftPhotoListModel *photos() { return &_rows; }
    int photoCount() const { return int(_photos.size()); }
    const QList<DraftPhoto> &photoList() const { return _photos; }
    QStringList photoSources() const;
    bool canPublish() const;
    bool publishing() const { return _publishing; }
    bool picking() const { return _picking; }

    // "拍摄" (camera) or "从手机相册选择".
    Q_INVOKABLE void pick(bool camera);
    // A picked file's bytes and name; empty bytes are refused with "无法读取照片".
    Q_INVOKABLE void addPhoto(const QByteArray &bytes, const QString &fileName);
    Q_INVOKABLE void removeAt(int index);
    Q_INVOKABLE void publish();
    // The photo tiles' edge for the grid's width.
    Q_INVOKABLE double tileEdge(double width) const;

    QCoro::Task<> pickNow(FilePicker::Source source);

signals:
    void providerChanged();
    void textChanged();
    void photosChanged();
    void canPublishChanged();
    void publishingChanged();
    void pickingChanged();
    void snack(const QString &text);
    void published();

private:
    QCoro::Task<> _publish(QString text, QList<QByteArray> pictures, QList<QString> names);
    void _changed(bool wasPublishable);

    QPointer<ImProvider> _provider;
    QString _text;
    QList<DraftPhoto> _photos;
    DraftPhotoListModel _rows;
    bool _publishing = false;
    bool _picking = false;
};
