import QtQuick

// Shows texts one after another, each for its own duration, as the toolkit's snack bars queue.
Item {
    id: queue
    // The text on show, empty when none.
    readonly property string current: _current
    readonly property bool showing: _current.length > 0
    // Time between one bar leaving and the next appearing, for the exit animation.
    property int gap: 160

    property string _current: ""
    property var _pending: []

    function show(text, duration) {
        if (!text || text.length === 0)
            return
        _pending.push({ text: String(text), duration: duration > 0 ? duration : 4000 })
        if (!showing && !gapTimer.running)
            _next()
    }

    // Ends the bar on show early; the next one follows.
    function dismiss() {
        if (!showing)
            return
        lifeTimer.stop()
        _current = ""
        gapTimer.restart()
    }

    function _next() {
        if (_pending.length === 0)
            return
        const entry = _pending.shift()
        _current = entry.text
        lifeTimer.interval = entry.duration
        lifeTimer.restart()
    }

    Timer {
        id: lifeTimer
        onTriggered: queue.dismiss()
    }
    Timer {
        id: gapTimer
        interval: queue.gap
        onTriggered: queue._next()
    }
}
