#pragma once

#include "mobile/models/keyed_row_model.h"
#include "mobile/providers/im_provider.h"
#include "mobile/screens/provider_bound_model.h"

#include <QColor>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

// What a call history entry shows, in the list and in the detail pane.
struct CallHistoryRow {
    QString id;
    QString peerId;
    QString name;
    QString letters;
    quint32 color = 0xFF3390EC;
    QString avatar;
    QString label;
    QString timeText;
    QString startText; // the detail pane's full start time
    bool video = false;
    bool selected = false;
    bool operator==(const CallHistoryRow &) const = default;
};

// The call history as rows keyed by the record id, in the server's order; brought to every new history
// with inserts, removes, moves and data changes, never a reset.
class CallHistoryModel : public KeyedRowModel<CallHistoryRow> {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        PeerIdRole,
        NameRole,
        LettersRole,
        ColorRole,
        AvatarRole,
        LabelRole,
        TimeTextRole,
        VideoRole,
        SelectedRole,
    };
    Q_ENUM(Role)

    using KeyedRowModel::KeyedRowModel;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return keyedRowCount(); }
    void show(const QList<CallHistoryRow> &rows);

signals:
    void countChanged();

protected:
    const QString &keyOf(const CallHistoryRow &row) const override { return row.id; }
    QVariant roleData(const CallHistoryRow &row, int role) const override;
};

// The desktop call history: the list, the chosen entry (kept by id, so a refresh that drops it shows
// the empty pane again) and the detail pane's two actions.
class CallsWorkspaceModel : public ProviderBoundModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel *rows READ rows CONSTANT)
    Q_PROPERTY(QString selectedId READ selectedId WRITE select NOTIFY selectionChanged)
    Q_PROPERTY(bool hasDetail READ hasDetail NOTIFY detailChanged)
    Q_PROPERTY(QString detailName READ detailName NOTIFY detailChanged)
    Q_PROPERTY(QString detailLetters READ detailLetters NOTIFY detailChanged)
    Q_PROPERTY(QColor detailColor READ detailColor NOTIFY detailChanged)
    Q_PROPERTY(QString detailAvatar READ detailAvatar NOTIFY detailChanged)
    Q_PROPERTY(QString detailStart READ detailStart NOTIFY detailChanged)
    Q_PROPERTY(bool detailVideo READ detailVideo NOTIFY detailChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)

public:
    explicit CallsWorkspaceModel(QObject *parent = nullptr);

    QAbstractItemModel *rows() { return &_rows; }
    const CallHistoryModel &historyRows() const { return _rows; }
    QString selectedId() const { return _selectedId; }
    Q_INVOKABLE void select(const QString &id);

    bool hasDetail() const { return _detail().has_value(); }
    QString detailName() const;
    QString detailLetters() const;
    QColor detailColor() const;
    QString detailAvatar() const;
    QString detailStart() const;
    bool detailVideo() const;
    bool refreshing() const { return _refreshing; }

    // Pull to refresh: a failure is a toast.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void openChat();
    Q_INVOKABLE void redial();
    QCoro::Task<void> refreshNow();
    QCoro::Task<void> openChatNow();
    QCoro::Task<void> redialNow();

    // Brings the rows in line with the provider now (it also runs on every change of the history).
    Q_INVOKABLE void sync();

signals:
    void selectionChanged();
    void detailChanged();
    void refreshingChanged();
    void toast(const QString &text);
    void showChat(const QString &chatId);
    // A call-back went through: the call screen of the new call opens.
    void callScreenRequested(const QString &sessionId);

private:
    std::optional<CallHistoryRow> _detail() const;
    CallHistoryRow _rowFor(const CallRecord &record) const;
    void _reread() override { sync(); }

    CallHistoryModel _rows;
    QString _selectedId;
    bool _refreshing = false;
};
