#pragma once

#include <QObject>
#include <QtQml/qqml.h>

// Whether the operating system asks for dark colours, for the theme mode that follows the system.
// Qt 6.4 has no colour-scheme hint yet, so the application palette's window colour decides; a change
// of the system palette reaches every window at once.
class SystemTheme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)

public:
    explicit SystemTheme(QObject *parent = nullptr);

    bool dark() const { return _dark; }
    // The system's setting as it stands now.
    static bool systemIsDark();

signals:
    void darkChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _update();

    bool _dark = false;
};
