pragma Singleton
import QtQuick
import Tavro.Mobile

// The fixed colours of the conversation views, beside the theme's own, for both looks.
QtObject {
    readonly property bool dark: AppTheme.isDark

    // Times, previews, muted marks and captions.
    readonly property color secondaryText: dark ? "#708499" : "#8E8E93"
    readonly property color accentBlue: "#3390EC"
    readonly property color online: "#4CAF50"
    readonly property color offline: "#9E9E9E"
    readonly property color grey: "#9E9E9E"
    readonly property color divider: dark ? "#2B3945" : "#E8E8E8"
    // Raised surfaces: the notice banner and the emoji panel.
    readonly property color raisedSurface: dark ? "#232E3C" : "#FFFFFF"

    readonly property color bubbleIncoming: dark ? "#2C2C2C" : "#FFFFFF"
    readonly property color bubbleOutgoing: dark ? "#3EB575" : "#95EC69"
    readonly property color bubbleText: dark ? "#FFFFFF" : "#191919"
    readonly property color quoteBackground: dark ? Qt.rgba(1, 1, 1, 0.06) : Qt.rgba(0, 0, 0, 0.06)
    // Inside one's own green bubble the plain grey and the faint white strip all but vanish (worst on
    // the dark theme's green): a darker strip and text of the bubble's own ink keep the quote readable.
    readonly property color quoteBackgroundOutgoing: dark ? Qt.rgba(0, 0, 0, 0.35) : Qt.rgba(0, 0, 0, 0.06)
    readonly property color quoteTextOutgoing: dark ? Qt.rgba(1, 1, 1, 0.95) : Qt.rgba(0, 0, 0, 0.62)
    readonly property color typingBox: dark ? "#182533" : "#FFFFFF"
    readonly property color messageArea: dark ? "#111111" : "#EDEDED"

    readonly property color emojiHover: dark ? "#2B3945" : "#F2F2F2"
}
