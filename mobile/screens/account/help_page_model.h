/*
 * Holds the help page's state for QML: it begins as loading, load() runs one fetch through the
 * provider, and the outcome reaches QML through the single changed signal.
 */
#pragma once

#include "mobile/providers/im_provider.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqml.h>
#include <optional>
#include <qcoro/qcorotask.h>

// The help page: fetched once when it opens; the content is kept only as plain text.
class HelpPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ImProvider *provider MEMBER _provider NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString content READ content NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)

public:
    explicit HelpPageModel(QObject *parent = nullptr);

    bool loading() const { return _loading; }
    QString title() const { return _title; }
    QString content() const { return _content; }
    QString error() const { return _error.value_or(QString()); }
    bool hasError() const { return _error.has_value(); }

    // Does nothing while no provider is set, so the provider has to be assigned first.
    Q_INVOKABLE void load();

signals:
    void changed();

private:
    QCoro::Task<> _load();

    QPointer<ImProvider> _provider;
    // True from the start, so the page reads as loading even before load() runs.
    bool _loading = true;
    QString _title;
    QString _content;
    // Kept optional so that hasError() can tell no error from an error with empty text.
    std::optional<QString> _error;
};
