import QtQuick

// Clips its children to a rounded rectangle, or to a circle with `circle`; for avatars, pictures and
// panels. The mask is a shader effect; the software scene graph cannot run it, so there the children
// are clipped to the plain rectangle instead of disappearing.
Item {
    id: clipper
    property real radius: 0
    // Fully rounded ends: a circle for a square item.
    property bool circle: false
    default property alias content: inner.data

    // A hidden clip makes no layers: each is an offscreen texture and a shader effect.
    readonly property bool _masked: visible && GraphicsInfo.api !== GraphicsInfo.Software
        && GraphicsInfo.api !== GraphicsInfo.Unknown && (circle || radius > 0)

    clip: !_masked

    // Made when first needed and parented here, so the collector leaves it to this item.
    property Component _maskEffect: null
    readonly property Item _maskShape: mask
    function _makeMask() {
        if (_masked && !_maskEffect)
            _maskEffect = Qt.createComponent(Qt.resolvedUrl("RoundedMask.qml"), Component.PreferSynchronous, clipper)
    }
    on_MaskedChanged: _makeMask()
    Component.onCompleted: _makeMask()

    Item {
        id: inner
        anchors.fill: parent
        layer.enabled: clipper._masked && clipper._maskEffect !== null
        layer.smooth: true
        layer.effect: clipper._maskEffect
    }

    Rectangle {
        id: mask
        anchors.fill: parent
        radius: clipper.circle ? Math.min(width, height) / 2 : clipper.radius
        visible: false
        layer.enabled: clipper._masked
    }
}
