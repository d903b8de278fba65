#pragma once

#include <memory>

class GalleryService;
class ShareService;
class Launcher;
class QNetworkAccessManager;

// The platform services behind the device helpers. Each defaults to the desktop implementation on
// first use; tests and the application root replace them.
namespace device {
std::shared_ptr<Launcher> launcher();
void setLauncher(std::shared_ptr<Launcher> launcher);
std::shared_ptr<GalleryService> gallery();
void setGallery(std::shared_ptr<GalleryService> gallery);
std::shared_ptr<ShareService> share();
void setShare(std::shared_ptr<ShareService> share);
// The run's access manager for picture downloads; the root passes the one ApiClient uses. Not owned.
QNetworkAccessManager *network();
void setNetwork(QNetworkAccessManager *network);
} // namespace device
