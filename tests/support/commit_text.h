#pragma once

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QQuickWindow>
#include <QString>

// Typed text as the input method hands it over to the focused item, which is how CJK and emoji arrive
// (QTest types single keys only).
inline void commitText(QQuickWindow *window, const QString &text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(window->focusObject(), &event);
}
