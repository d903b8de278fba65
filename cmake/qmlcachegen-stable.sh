#!/bin/sh
# qmlcachegen orders some of the code it writes by the addresses of its own objects, so two runs on the
# same file write different text and a second checkout misses the compiler cache for every QML file.
# Without address randomisation the text is the same on every run.
exec setarch "$(uname -m)" -R "$TAVRO_QMLCACHEGEN" "$@"
