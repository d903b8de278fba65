#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

// A configuration that stops start-up; `message()` is printed as it stands.
class AppConfigError : public std::runtime_error {
public:
    explicit AppConfigError(const QString &message);
    QString message() const { return _message; }

private:
    QString _message;
};

// The start-up configuration: the server's base address, read once from "config.json".
class AppConfig {
public:
    // Where "config.json" is looked for, in this order.
    struct Sources {
        QString workingDir;
        QString executableDir;
        QString assetPath;
    };
    // The working directory, the running executable's folder and the packed asset.
    static Sources defaultSources();

    // Reads the configuration and hands the base address to ApiClient; throws AppConfigError.
    static QCoro::Task<void> load();
    static QCoro::Task<void> load(Sources sources);

    // The file's content, or none when it does not exist or cannot be read.
    static std::optional<QByteArray> _read(const QString &path);
    // Trimmed, without trailing "/"; a value that is not text counts as empty.
    static QString _clean(const QJsonValue &apiBase);
};
