import QtQuick
import Tarvelion

// The page background: the palette's colour, with the theme's background
// image over it once that image has loaded (nothing while it loads or when
// it fails).
Rectangle {
    id: bg
    default property alias content: holder.data
    color: ThemeScope.background
    Behavior on color { ColorAnimation { duration: 200 } }

    Image {
        anchors.fill: parent
        source: ThemeScope.backgroundImage
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        visible: status === Image.Ready
    }
    Item {
        id: holder
        anchors.fill: parent
    }
}
