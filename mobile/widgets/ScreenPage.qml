import QtQuick
import QtQuick.Controls.Material
import Tavro.Mobile

// The base of every full-page screen: the theme's page background, a PageBar with the back arrow and
// the title, and a snack bar host. Put actions into `barActions`; leave with `close(result)`.
Page {
    id: page
    // The bar's title.
    title: ""
    // Items placed at the right end of the bar.
    property alias barActions: bar.actions
    property alias bar: bar
    property bool barVisible: true
    // The navigator this page was pushed on (null when shown outside one).
    readonly property var navigator: StackView.view
    // A page on its way out (popped, or covered by the next one) takes no more input during the
    // transition: a second click on the button that closed it would act a second time.
    enabled: StackView.status !== StackView.Deactivating

    // Leaves the page with `result` for whoever pushed it.
    function close(result) {
        if (navigator)
            navigator.closePage(page, result)
    }
    // A floating snack bar over the page, 4 seconds unless a duration is given.
    function showSnack(text, duration) {
        snacks.show(text, duration)
    }

    background: Rectangle {
        color: AppTheme.pageBackground
    }
    header: PageBar {
        id: bar
        page: page
        title: page.title
        visible: page.barVisible
    }

    SnackBarHost {
        id: snacks
        objectName: "pageSnackBars"
        parent: page
        anchors.fill: parent
    }
}
