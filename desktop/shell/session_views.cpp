/*
 * Gathers the popups below an object first, then closes those still alive, visible and not marked
 * to stay.
 */
#include "desktop/shell/session_views.h"

#include <QMetaObject>
#include <QPointer>

SessionViews::SessionViews(QObject *parent)
    : QObject(parent)
{
}

void SessionViews::closeSessionPopups(QObject *root)
{
    if (!root)
        return;
    // Closing runs the popups' handlers, which may destroy other popups of the tree.
    QList<QPointer<QObject>> popups;
    for (QObject *child : root->findChildren<QObject *>()) {
        // Matches by class name, derived classes included.
        if (child->inherits("QQuickPopup"))
            popups << child;
    }
    for (const QPointer<QObject> &popup : std::as_const(popups)) {
        if (!popup || !popup->property("visible").toBool())
            continue;
        // A popup without this property yields an invalid QVariant, which reads as false, so it is
        // closed.
        if (popup->property("keepsAcrossSessions").toBool())
            continue;
        QMetaObject::invokeMethod(popup, "close");
    }
}
