/*
 * Collects the popups below the root, then closes the visible ones without their exit transitions.
 */
#include "mobile/widgets/popup_teardown.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQmlProperty>
#include <QVariant>

void closePopupsNow(QObject *root)
{
    if (!root)
        return;
    // Closing runs the popups' handlers, which may delete other objects of the tree.
    QList<QPointer<QObject>> popups;
    for (QObject *child : root->findChildren<QObject *>()) {
        if (child->inherits("QQuickPopup"))
            popups << child;
    }
    for (const QPointer<QObject> &child : std::as_const(popups)) {
        // The guarded pointer is null once a handler of an earlier popup has deleted this one.
        if (!child || !child->property("visible").toBool())
            continue;
        // Without a transition, close() hides the popup at once.
        QQmlProperty(child, QStringLiteral("exit")).write(QVariant::fromValue<QObject *>(nullptr));
        QMetaObject::invokeMethod(child, "close");
    }
}
