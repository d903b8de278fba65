#pragma once

// Whether the platform shows file dialogs of its own (Windows does; a Linux desktop without a
// platform theme that provides them does not), by the test that QtQuick.Dialogs makes to choose
// between the platform's dialog and its stand-in.
namespace nativedialogs {
bool hasFileDialog();
} // namespace nativedialogs
