/*
 * Keeps a cached dark flag in step with the system: palette events and, from Qt 6.5, the
 * colour-scheme signal both lead to one re-read.
 */
#include "desktop/shell/system_theme.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QStyleHints>

SystemTheme::SystemTheme(QObject *parent)
    : QObject(parent)
    , _dark(systemIsDark())
{
    if (qGuiApp)
        qGuiApp->installEventFilter(this);
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    if (qGuiApp)
        connect(qGuiApp->styleHints(), &QStyleHints::colorSchemeChanged, this, &SystemTheme::_update);
#endif
}

bool SystemTheme::systemIsDark()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    const Qt::ColorScheme scheme = QGuiApplication::styleHints()->colorScheme();
    if (scheme != Qt::ColorScheme::Unknown)
        return scheme == Qt::ColorScheme::Dark;
#endif
    // Without a known scheme, a window darker than its text counts as dark: lightness 30 against
    // 220 is dark, equal values are light.
    const QPalette palette = QGuiApplication::palette();
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

bool SystemTheme::eventFilter(QObject *watched, QEvent *event)
{
    // A filter on the application object sees events for other objects too, hence the check on the
    // receiver.
    if (watched == qGuiApp && event->type() == QEvent::ApplicationPaletteChange)
        _update();
    return QObject::eventFilter(watched, event);
}

void SystemTheme::_update()
{
    const bool dark = systemIsDark();
    // If both triggers report one change, the second stops here.
    if (dark == _dark)
        return;
    // Stored before the signal, so handlers that read the property get the new value.
    _dark = dark;
    emit darkChanged();
}
