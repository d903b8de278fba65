#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QtQml/qqml.h>

// The layers of one window: every popup shown in it (sheet, dialog, menu, picker, hosted-page panel,
// tooltip, toast) is one layer. The host finds the window's popups by itself as they first show, so
// pages neither set a z nor choose a parent for their popups:
// - a layer that opens stands above every layer already open in its band; a popup opened from inside
//   the call layer stays in the call band, above every page layer; tooltips and toasts are above all;
// - while a modal layer is shown, and while it plays its exit transition, every layer beneath it and
//   the window's content are out of input (disabled), so no press, tap, drag, wheel or key reaches
//   them, pointer handlers included (Qt 6.4 hands a press inside a modal popup to the pointer
//   handlers beneath it as well);
// - a layer that is closing takes no input itself during its exit transition.
class LayerHost : public QObject {
    Q_OBJECT

public:
    enum Band { Page = 0, Call = 1, Tip = 2, Toast = 3 };

    explicit LayerHost(QQuickWindow *window);

    // The host of `window`, made on first use.
    static LayerHost *of(QQuickWindow *window);

    void track(QObject *popup, int band = -1);
    // The shown layers from bottom to top (closing ones included).
    QList<QObject *> shown() const;
    // The topmost shown page or call layer, closing ones included; tooltips and toasts do not count.
    QObject *top() const;

signals:
    void changed();

private slots:
    void _popupAboutToShow();
    void _popupAboutToHide();
    void _popupClosed();

private:
    struct Layer {
        QPointer<QObject> popup;
        QPointer<QQuickItem> item;
        int band = Page;
        qreal z = 0;
        bool closing = false;
    };

    void _watchOverlay();
    void _overlayChildrenChanged();
    void _discover(QQuickItem *item);
    void _enter(QObject *popup);
    void _closing(QObject *popup);
    void _leave(QObject *popup);
    void _apply();
    int _bandFor(QObject *popup) const;
    QList<QQuickItem *> _content() const;

    QPointer<QQuickWindow> _window;
    QPointer<QQuickItem> _overlay;
    QSet<QObject *> _tracked;
    QHash<QObject *, int> _bands;
    QList<Layer> _layers;
    QSet<QQuickItem *> _knownItems;
    // What this host switched off, to switch on again exactly that.
    QList<QPointer<QObject>> _disabled;
    quint64 _counter = 0;
};

// QML's way to the window's layer host: `Layers.watch(Overlay.overlay)` (the navigators and the
// dialog host do it), `Layers.isTop(panel)`.
class Layers : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    enum Band { Page = LayerHost::Page, Call = LayerHost::Call, Tip = LayerHost::Tip, Toast = LayerHost::Toast };
    Q_ENUM(Band)

    using QObject::QObject;

    // Makes sure the window of `item` has its host (now, or once the item is in a window).
    Q_INVOKABLE void watch(QQuickItem *item);
    // A popup whose QObject parent is not an item of its window (the shared tooltip): tracked
    // explicitly, optionally in a band of its own.
    Q_INVOKABLE void track(QObject *popup, int band = -1);
    // True when `popup` is the top layer of its window.
    Q_INVOKABLE bool isTop(QObject *popup) const;
    // The layers shown in the window of `item`, bottom to top.
    Q_INVOKABLE QList<QObject *> shownLayers(QQuickItem *item) const;

private slots:
    void _trackLater();

private:
    QHash<QObject *, int> _pendingBands;
};
