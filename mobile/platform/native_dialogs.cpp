/*
 * Asks Qt's platform theme, through Qt's private headers, about native file dialogs; no theme
 * means no.
 */
#include "native_dialogs.h"

#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformtheme.h>

namespace nativedialogs {

bool hasFileDialog()
{
    const QPlatformTheme *theme = QGuiApplicationPrivate::platformTheme();
    return theme && theme->usePlatformNativeDialog(QPlatformTheme::FileDialog);
}

} // namespace nativedialogs
