#include "mobile/widgets/popup_teardown.h"

#include <QMetaObject>
#include <QObject>
#include <QQmlProperty>
#include <QVariant>

void closePopupsNow(QObject *root)
{
    if (!root)
        return;
    const auto children = root->findChildren<QObject *>();
    for (QObject *child : children) {
        if (!child->inherits("QQuickPopup") || !child->property("visible").toBool())
            continue;
        QQmlProperty(child, QStringLiteral("exit")).write(QVariant::fromValue<QObject *>(nullptr));
        QMetaObject::invokeMethod(child, "close");
    }
}
