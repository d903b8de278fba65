import QtQuick
import Qt5Compat.GraphicalEffects

// The mask effect of RoundedClip, in a file of its own: the effects module and its shader library
// load with the first view that is clipped, not with every view that could be. A layer effect is
// made beside the layered item, so its parent is the clip, which names the mask's shape.
OpacityMask {
    maskSource: parent ? parent._maskShape : null
}
