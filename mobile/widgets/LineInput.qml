import QtQuick
import QtQuick.Controls.Material
import Tavro.Mobile

// The one-line text input of every page. A bare TextField stops at 32,767 UTF-16 units and splits an
// emoji at that edge; this one has no limit of its own, so whatever limit a field has counts
// characters (TextLimits, as FormField does).
TextField {
    maximumLength: TextLimits.unlimited
}
