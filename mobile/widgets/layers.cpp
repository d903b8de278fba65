#include "mobile/widgets/layers.h"

#include <QMetaObject>
#include <QVariant>
#include <algorithm>

namespace {

// The z of a band's first layer: each band lies above every layer of the bands below it.
constexpr qreal kBandStep = 1e6;

QQuickItem *popupItemOf(QObject *popup)
{
    auto *content = popup->property("contentItem").value<QQuickItem *>();
    return content ? content->parentItem() : nullptr;
}

QQuickItem *parentItemOf(QObject *popup)
{
    return popup->property("parent").value<QQuickItem *>();
}

bool isPopup(const QObject *object)
{
    return object->inherits("QQuickPopup");
}

}  // namespace

LayerHost::LayerHost(QQuickWindow *window) : QObject(window), _window(window)
{
    setObjectName(QStringLiteral("layerHost"));
    connect(window->contentItem(), &QQuickItem::childrenChanged, this, &LayerHost::_watchOverlay);
    _watchOverlay();
}

LayerHost *LayerHost::of(QQuickWindow *window)
{
    if (!window)
        return nullptr;
    if (auto *host = window->findChild<LayerHost *>(QString(), Qt::FindDirectChildrenOnly))
        return host;
    return new LayerHost(window);
}

void LayerHost::_watchOverlay()
{
    if (_overlay || !_window)
        return;
    QQuickItem *root = _window->contentItem();
    QQuickItem *overlay = qobject_cast<QQuickItem *>(root->property("_q_QQuickOverlay").value<QObject *>());
    if (!overlay) {
        for (QQuickItem *child : root->childItems()) {
            if (child->inherits("QQuickOverlay"))
                overlay = child;
        }
    }
    if (!overlay)
        return;
    _overlay = overlay;
    connect(overlay, &QQuickItem::childrenChanged, this, &LayerHost::_overlayChildrenChanged);
    _discover(root);
    _overlayChildrenChanged();
}

void LayerHost::_overlayChildrenChanged()
{
    if (!_overlay)
        return;
    QSet<QQuickItem *> arrived;
    for (QQuickItem *child : _overlay->childItems()) {
        if (child->inherits("QQuickPopupItem") && !_knownItems.contains(child))
            arrived.insert(child);
    }
    const bool unknown = !arrived.isEmpty();
    // Only the items now in the overlay: a gone item's address may come back as another popup's.
    _knownItems.clear();
    for (QQuickItem *child : _overlay->childItems()) {
        if (child->inherits("QQuickPopupItem"))
            _knownItems.insert(child);
    }
    // A popup shows here for the first time: its item has just moved into the overlay, before the
    // popup announces that it is about to show, so the host is in time to place it.
    if (unknown)
        _discover(_window->contentItem());
    // Placed as its item arrives: the popup makes its dim right after that, at the popup's z of that
    // moment, and never moves it again, so a dim made at the old z would lie beneath the layers the
    // popup stands above and leave them undimmed. Only on an arrival: a popup being destroyed takes
    // its item out of the overlay, and must not be asked anything then.
    if (!unknown)
        return;
    const QList<QObject *> tracked(_tracked.cbegin(), _tracked.cend());
    for (QObject *popup : tracked) {
        if (!arrived.contains(popupItemOf(popup)))
            continue;
        const bool placed = std::any_of(_layers.cbegin(), _layers.cend(),
            [popup](const Layer &l) { return l.popup == popup && !l.closing; });
        if (!placed)
            _enter(popup);
    }
}

// A popup may also belong to a plain object of the item (Qt's stand-in file dialog belongs to the
// FileDialog declared in the page).
static void collectPopups(QObject *object, QList<QObject *> &out)
{
    for (QObject *child : object->children()) {
        if (isPopup(child))
            out << child;
        else if (!child->isQuickItemType())
            collectPopups(child, out);
    }
}

void LayerHost::_discover(QQuickItem *item)
{
    QList<QObject *> found;
    collectPopups(item, found);
    for (QObject *popup : std::as_const(found))
        track(popup);
    for (QQuickItem *child : item->childItems())
        _discover(child);
}

void LayerHost::track(QObject *popup, int band)
{
    if (!popup)
        return;
    if (band >= 0)
        _bands.insert(popup, band);
    if (_tracked.contains(popup))
        return;
    _tracked.insert(popup);
    connect(popup, SIGNAL(aboutToShow()), this, SLOT(_popupAboutToShow()));
    connect(popup, SIGNAL(aboutToHide()), this, SLOT(_popupAboutToHide()));
    connect(popup, SIGNAL(closed()), this, SLOT(_popupClosed()));
    connect(popup, &QObject::destroyed, this, [this](QObject *gone) {
        _tracked.remove(gone);
        _bands.remove(gone);
        const auto before = _layers.size();
        _layers.erase(std::remove_if(_layers.begin(), _layers.end(), [](const Layer &l) { return !l.popup; }),
                      _layers.end());
        if (_layers.size() != before)
            _apply();
    });
    if (popup->property("visible").toBool())
        _enter(popup);
}

void LayerHost::_popupAboutToShow() { _enter(sender()); }
void LayerHost::_popupAboutToHide() { _closing(sender()); }
void LayerHost::_popupClosed() { _leave(sender()); }

int LayerHost::_bandFor(QObject *popup) const
{
    if (_bands.contains(popup))
        return _bands.value(popup);
    const QVariant declared = popup->property("layerBand");
    if (declared.isValid())
        return declared.toInt();
    // Opened from inside the call layer: it stays in the call band.
    for (QQuickItem *it = parentItemOf(popup); it; it = it->parentItem()) {
        for (const Layer &layer : _layers) {
            if (layer.item == it && layer.popup != popup)
                return layer.band == Call ? Call : Page;
        }
    }
    return Page;
}

void LayerHost::_enter(QObject *popup)
{
    if (!popup)
        return;
    // Already placed as its item arrived in the overlay: it keeps that z, which its dim has too.
    for (const Layer &layer : std::as_const(_layers)) {
        if (layer.popup == popup && !layer.closing)
            return;
    }
    _layers.erase(std::remove_if(_layers.begin(), _layers.end(),
                                 [popup](const Layer &l) { return !l.popup || l.popup == popup; }),
                  _layers.end());
    Layer layer;
    layer.popup = popup;
    layer.item = popupItemOf(popup);
    layer.band = _bandFor(popup);
    layer.z = layer.band * kBandStep + qreal(++_counter);
    popup->setProperty("z", layer.z);
    _layers.append(layer);
    std::stable_sort(_layers.begin(), _layers.end(), [](const Layer &a, const Layer &b) { return a.z < b.z; });
    _apply();
}

void LayerHost::_closing(QObject *popup)
{
    for (Layer &layer : _layers) {
        if (layer.popup == popup)
            layer.closing = true;
    }
    _apply();
}

void LayerHost::_leave(QObject *popup)
{
    const auto before = _layers.size();
    _layers.erase(std::remove_if(_layers.begin(), _layers.end(),
                                 [popup](const Layer &l) { return !l.popup || l.popup == popup; }),
                  _layers.end());
    if (_layers.size() != before)
        _apply();
}

QList<QQuickItem *> LayerHost::_content() const
{
    QList<QQuickItem *> items;
    if (!_window)
        return items;
    for (QQuickItem *child : _window->contentItem()->childItems()) {
        if (child != _overlay)
            items << child;
    }
    return items;
}

void LayerHost::_apply()
{
    QList<QObject *> off;
    int topModal = -1;
    for (int i = int(_layers.size()) - 1; i >= 0; --i) {
        if (_layers[i].popup && _layers[i].popup->property("modal").toBool()) {
            topModal = i;
            break;
        }
    }
    if (topModal >= 0) {
        for (int i = 0; i < topModal; ++i) {
            if (_layers[i].popup)
                off << _layers[i].popup.data();
        }
        for (QQuickItem *item : _content())
            off << item;
    }
    for (const Layer &layer : std::as_const(_layers)) {
        if (layer.closing && layer.popup && !off.contains(layer.popup.data()))
            off << layer.popup.data();
    }

    bool enabledAgain = false;
    for (auto it = _disabled.begin(); it != _disabled.end();) {
        if (!*it) {
            it = _disabled.erase(it);
        } else if (!off.contains(it->data())) {
            (*it)->setProperty("enabled", true);
            enabledAgain = true;
            it = _disabled.erase(it);
        } else {
            ++it;
        }
    }
    for (QObject *object : std::as_const(off)) {
        if (std::any_of(_disabled.cbegin(), _disabled.cend(), [object](const QPointer<QObject> &d) { return d == object; }))
            continue;
        if (!object->property("enabled").toBool())
            continue;  // switched off by its own page: not ours to switch on again
        object->setProperty("enabled", false);
        _disabled << object;
    }

    // A popup that gets the focus back while the layer above it is still closing cannot take it
    // (it is out of input until then), so the layer now on top takes it once it is back.
    if (enabledAgain && _window) {
        if (QObject *now = top(); now && now->property("focus").toBool()) {
            QQuickItem *item = popupItemOf(now);
            QQuickItem *focused = _window->activeFocusItem();
            // Only where no popup holds the focus: one that this host does not know may be on top.
            const bool inPopup = focused && _overlay && _overlay->isAncestorOf(focused);
            if (item && !inPopup)
                QMetaObject::invokeMethod(now, "forceActiveFocus");
        }
    }
    emit changed();
}

QList<QObject *> LayerHost::shown() const
{
    QList<QObject *> out;
    for (const Layer &layer : _layers) {
        if (layer.popup)
            out << layer.popup.data();
    }
    return out;
}

QObject *LayerHost::top() const
{
    for (auto it = _layers.crbegin(); it != _layers.crend(); ++it) {
        if (it->popup && (it->band == Page || it->band == Call))
            return it->popup.data();
    }
    return nullptr;
}

void Layers::watch(QQuickItem *item)
{
    if (!item)
        return;
    if (item->window())
        LayerHost::of(item->window());
    if (!item->property("_tavroLayersWatched").toBool()) {
        item->setProperty("_tavroLayersWatched", true);
        connect(item, &QQuickItem::windowChanged, this, [](QQuickWindow *window) { LayerHost::of(window); });
    }
}

void Layers::track(QObject *popup, int band)
{
    if (!popup)
        return;
    QQuickItem *parent = parentItemOf(popup);
    if (LayerHost *host = LayerHost::of(parent ? parent->window() : nullptr)) {
        host->track(popup, band);
        return;
    }
    // Not in a window yet: tracked by the host of whichever window it shows in first.
    connect(popup, SIGNAL(parentChanged()), this, SLOT(_trackLater()), Qt::UniqueConnection);
    _pendingBands.insert(popup, band);
}

void Layers::_trackLater()
{
    QObject *popup = sender();
    QQuickItem *parent = parentItemOf(popup);
    if (!parent || !parent->window())
        return;
    disconnect(popup, SIGNAL(parentChanged()), this, SLOT(_trackLater()));
    LayerHost::of(parent->window())->track(popup, _pendingBands.take(popup));
}

bool Layers::isTop(QObject *popup) const
{
    if (!popup)
        return false;
    QQuickItem *parent = parentItemOf(popup);
    LayerHost *host = parent && parent->window() ? LayerHost::of(parent->window()) : nullptr;
    return host && host->top() == popup;
}

QList<QObject *> Layers::shownLayers(QQuickItem *item) const
{
    LayerHost *host = item && item->window() ? LayerHost::of(item->window()) : nullptr;
    return host ? host->shown() : QList<QObject *>();
}
