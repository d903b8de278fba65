/*
 * Holds one shared instance of each service for the whole process, creating a missing one when it
 * is first asked for. A setter affects later requests only: whoever already holds a shared pointer
 * keeps the earlier service alive. The globals have no lock, so use them from one thread.
 */
#include "mobile/core/io/device_services.h"

#include "mobile/core/io/gallery_service.h"
#include "mobile/core/io/launcher.h"
#include "mobile/core/io/share_service.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>

namespace {
std::shared_ptr<Launcher> g_launcher;
std::shared_ptr<GalleryService> g_gallery;
std::shared_ptr<ShareService> g_share;
// Becomes null when the manager is destroyed, so `network` then creates another instead of
// returning a dangling pointer.
QPointer<QNetworkAccessManager> g_network;
} // namespace

namespace device {

std::shared_ptr<Launcher> launcher()
{
    if (!g_launcher)
        g_launcher = std::make_shared<DesktopLauncher>();
    return g_launcher;
}

// Setting null brings the desktop implementation back on the next request.
void setLauncher(std::shared_ptr<Launcher> launcher)
{
    g_launcher = std::move(launcher);
}

std::shared_ptr<GalleryService> gallery()
{
    if (!g_gallery)
        g_gallery = std::make_shared<PicturesGallery>();
    return g_gallery;
}

void setGallery(std::shared_ptr<GalleryService> gallery)
{
    g_gallery = std::move(gallery);
}

std::shared_ptr<ShareService> share()
{
    if (!g_share)
        g_share = std::make_shared<DesktopShare>();
    return g_share;
}

void setShare(std::shared_ptr<ShareService> share)
{
    g_share = std::move(share);
}

QNetworkAccessManager *network()
{
    // The application object owns a manager created here; one given to `setNetwork` keeps its own
    // owner.
    if (!g_network)
        g_network = new QNetworkAccessManager(QCoreApplication::instance());
    return g_network;
}

void setNetwork(QNetworkAccessManager *network)
{
    g_network = network;
}

} // namespace device
