#pragma once

#include <QString>

// The system's share sheet. The desktop has none: its stand-in puts the picture and the text on the
// clipboard and opens the folder of the file, so the user can paste or drag it anywhere.
class ShareService {
public:
    virtual ~ShareService() = default;
    // Hands `text` and the file at `filePath` (of type `mimeType`) to the user; throws on failure.
    virtual void shareFile(const QString &text, const QString &filePath, const QString &mimeType) = 0;
};

class DesktopShare : public ShareService {
public:
    void shareFile(const QString &text, const QString &filePath, const QString &mimeType) override;
};
