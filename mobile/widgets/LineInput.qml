import QtQuick
import QtQuick.Controls.Material
import Tavro.Mobile

// The one-line text input of every page. Its limit counts user-perceived characters (an emoji, a flag,
// a letter with its accents is one) and never splits one. The bare TextField's own limit counts UTF-16
// units, stops at 32,767 of them and splits an emoji at that edge, so it is switched off here.
TextField {
    id: input
    // The most characters that typing or pasting may bring, 0 for no limit. A text set from outside (a
    // stored name) is kept whole even when it is longer, and an edit never makes it longer still.
    property int characterLimit: 0
    // The characters of the text, as they are counted against the limit.
    readonly property int characterCount: _count

    property int _count: 0
    Component.onCompleted: _count = TextLimits.count(text)

    // The largest int, as a value and not a binding: bindings run after the values a page writes, so a
    // text written there (a stored name it is opened with) would meet Qt's limit first and be cut by it.
    maximumLength: 2147483647
    // textEdited comes before textChanged, so `_count` still holds the count before the edit; the
    // handlers that users of this input add run after this one and see the fitted text.
    onTextEdited: {
        if (characterLimit <= 0)
            return
        const now = TextLimits.count(text)
        if (now > characterLimit && now > _count) {
            const fitted = TextLimits.fit(text, cursorPosition, Math.max(characterLimit, _count))
            text = fitted.text
            cursorPosition = fitted.caret
        }
    }
    onTextChanged: _count = TextLimits.count(text)
}
