#pragma once

#include <QStringList>

// Qt's own texts (the buttons of standard dialogs, the texts of its controls) in Chinese, from Qt's
// translation catalogs; the client's own texts are Chinese in the code.
namespace qttranslations {
// The catalogs loaded, in the order installed: "qtbase" and, where present, "qtdeclarative". A
// catalog missing from Qt's translations folder is left out (Qt then shows its English text). Call
// once, after the application object exists.
QStringList install();
} // namespace qttranslations
