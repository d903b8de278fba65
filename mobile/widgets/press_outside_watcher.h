#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqml.h>

// Tells when a press lands in the item's window but outside the item, without taking the press.
// A modal popup that must not close on such a press (it asks first) watches its own frame with it:
// the modal layer swallows those presses before any item of the popup could see them.
class PressOutsideWatcher : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(bool enabled MEMBER _enabled NOTIFY enabledChanged)

public:
    using QObject::QObject;

    QQuickItem *item() const { return _item; }
    void setItem(QQuickItem *item);

signals:
    void itemChanged();
    void enabledChanged();
    void pressedOutside();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _watch(QQuickWindow *window);

    QPointer<QQuickItem> _item;
    QPointer<QQuickWindow> _window;
    bool _enabled = true;
};
