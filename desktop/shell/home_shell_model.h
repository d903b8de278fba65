#pragma once

#include "desktop/nav/desktop_nav.h"
#include "mobile/providers/im_provider.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqml.h>
#include <optional>

// The main window's state and its duty towards ImProvider: after every navigation change it tells
// the provider which conversation and whether the moments are on screen, and it runs a section's
// entering action once per entry. The page makes one; it lives exactly as long as the page is shown.
class HomeShellModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ImProvider *provider READ provider WRITE setProvider NOTIFY providerChanged)
    Q_PROPERTY(DesktopNav *nav READ nav WRITE setNav NOTIFY navChanged)

public:
    explicit HomeShellModel(QObject *parent = nullptr);

    ImProvider *provider() const { return _provider; }
    void setProvider(ImProvider *provider);
    DesktopNav *nav() const { return _nav; }
    // Subscribes to `nav` (and drops the previous one).
    void setNav(DesktopNav *nav);

    // Called after the page's first frame: binds the current user and synchronises the view.
    Q_INVOKABLE void start();

    // The section last acted on; none before the first synchronisation.
    std::optional<DeskSection::Value> lastSection() const { return _lastSection; }

    // The entering action of `section`; emits sectionEntered.
    void enterSection(DeskSection::Value section);

signals:
    void providerChanged();
    void navChanged();
    // A section was entered and its action ran.
    void sectionEntered(DeskSection::Value section);

private:
    void _syncView();
    // Steps that follow the binding: the conversation on screen, the moments flag, the entry action.
    void _applyView();
    void _tellViewingChat(const std::optional<QString> &chatId);

    QPointer<ImProvider> _provider;
    QPointer<DesktopNav> _nav;
    QMetaObject::Connection _navConnection;
    bool _started = false;
    std::optional<DeskSection::Value> _lastSection;
    std::optional<QString> _boundUser;
};
