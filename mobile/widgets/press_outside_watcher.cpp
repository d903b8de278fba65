/*
 * Follows an item into whichever window holds it, filters that window's events, and signals when a
 * mouse press or a touch's first point lands outside the item. Both setItem and the item's
 * windowChanged go through _watch, which moves the filter from the old window to the new.
 */
#include "mobile/widgets/press_outside_watcher.h"

#include <QMouseEvent>
#include <QTouchEvent>

void PressOutsideWatcher::setItem(QQuickItem *item)
{
    if (_item == item)
        return;
    // Otherwise the old item could still move the filter by changing windows.
    if (_item)
        disconnect(_item, nullptr, this, nullptr);
    _item = item;
    if (_item) {
        connect(_item, &QQuickItem::windowChanged, this, &PressOutsideWatcher::_watch);
        _watch(_item->window());
    } else {
        _watch(nullptr);
    }
    emit itemChanged();
}

void PressOutsideWatcher::_watch(QQuickWindow *window)
{
    if (_window == window)
        return;
    if (_window)
        _window->removeEventFilter(this);
    _window = window;
    if (_window)
        _window->installEventFilter(this);
}

bool PressOutsideWatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != _window || !_enabled || !_item || !_item->isVisible())
        return false;
    QPointF at;
    if (event->type() == QEvent::MouseButtonPress)
        at = static_cast<QMouseEvent *>(event)->scenePosition();
    else if (event->type() == QEvent::TouchBegin && !static_cast<QTouchEvent *>(event)->points().isEmpty())
        at = static_cast<QTouchEvent *>(event)->points().constFirst().scenePosition();
    else
        return false;
    // contains() expects the item's own coordinates, hence the mapping.
    if (!_item->contains(_item->mapFromScene(at)))
        emit pressedOutside();
    return false;
}
