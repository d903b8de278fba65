#!/bin/sh
# qmlcachegen orders some of the code it writes by the addresses of its own objects, so two runs on the
# same file write different text and a second checkout misses the compiler cache for every QML file.
# Without address randomisation the text is the same on every run.
setarch "$(uname -m)" -R "$TAVRO_QMLCACHEGEN" "$@" || exit

# The code compiled from one QML file is reached only through its module's loader, in the same
# library, yet as written every function and table of it is exported: half of a QML library's dynamic
# symbols, each resolved by name when the library loads. Hidden, they are bound inside the library.
# The loader itself keeps the resource entry point that the module's users call by name.
out=
prev=
for arg in "$@"; do
  [ "$prev" = "-o" ] && out=$arg
  prev=$arg
done
case "$out" in
  "" | *_qmlcache_loader.cpp) ;;
  *.cpp)
    sed -i '0,/^namespace QmlCacheGeneratedCode {$/s//#pragma GCC visibility push(hidden)\n&/' "$out" || exit
    printf '#pragma GCC visibility pop\n' >>"$out" || exit
    ;;
esac
