#pragma once

#include <QObject>
#include <QtQml/qqml.h>

// Helpers of the window root around the end of a session.
class SessionViews : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit SessionViews(QObject *parent = nullptr);

    // Closes every shown popup below `root` (panels, dialogs, sheets, menus), so that nothing of the
    // ended session stays on screen. Popups that serve the window across sessions say so with a
    // property `keepsAcrossSessions: true` (the toast bar, which still has to show the notice).
    Q_INVOKABLE static void closeSessionPopups(QObject *root);
};
