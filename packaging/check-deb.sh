#!/bin/sh
# Builds the Debian package from a build tree with CPack and checks what it holds and declares.
#   check-deb.sh CPACK BUILD_DIR OUT_DIR VERSION
# Exits 77 (the test is skipped) where the Debian packaging tools are not installed.
set -u
cpack=$1
build=$2
out=$3
version=$4
id=io.github.radiosetup.RadioSetup

fail() {
    echo "FAILED: $1"
    exit 1
}

skip() {
    echo "SKIPPED: $1"
    exit 77
}

command -v dpkg-deb >/dev/null || skip "dpkg-deb is not installed (not a Debian system)"
command -v dpkg-shlibdeps >/dev/null ||
    skip "dpkg-shlibdeps is not installed (apt-get install dpkg-dev)"

# A directory of its own, so a package built by hand in the build tree is left alone.
rm -rf "$out"
mkdir -p "$out"
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$out" ||
    fail "cpack could not build the package"

set -- "$out"/radiosetup_"$version"_*.deb
if [ $# -ne 1 ] || [ ! -f "$1" ]; then
    fail "cpack made no single radiosetup_${version}_<arch>.deb in $out"
fi
deb=$1
echo "Built $deb"

listing=$(dpkg-deb -c "$deb") || fail "dpkg-deb cannot read $deb"
echo "$listing"
entry() {
    echo "$listing" | awk -v p="./$1" '$NF == p { print $1; found = 1 } END { exit !found }'
}
for path in usr/share/applications/$id.desktop usr/share/icons/hicolor/scalable/apps/$id.svg \
            usr/share/metainfo/$id.metainfo.xml usr/share/doc/radiosetup/copyright \
            usr/share/bash-completion/completions/radioctl \
            usr/share/zsh/vendor-completions/_radioctl \
            usr/share/fish/vendor_completions.d/radioctl.fish; do
    entry "$path" >/dev/null || fail "the package lacks /$path"
done
for program in radiosetup radiosim; do
    mode=$(entry usr/bin/$program) || fail "the package lacks /usr/bin/$program"
    [ "$mode" = -rwxr-xr-x ] || fail "/usr/bin/$program has mode $mode, not -rwxr-xr-x"
done
# The tool windows' modules, in the folder the program looks in from /usr/bin.
modules=""
for window in signal station; do
    module=$(echo "$listing" | awk -v m="/radiosetup/radiosetup-$window.so" \
             'index($NF, "./usr/lib/") == 1 && substr($NF, length($NF) - length(m) + 1) == m \
              { print substr($NF, 3) }')
    [ -n "$module" ] || fail "the package lacks the module radiosetup-$window.so under /usr/lib"
    modules="$modules $module"
done

field() {
    dpkg-deb -f "$deb" "$1"
}
[ "$(field Package)" = radiosetup ] || fail "Package is '$(field Package)', not radiosetup"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Section)" = comm ] || fail "Section is '$(field Section)', not comm"
depends=$(field Depends)
echo "Depends: $depends"
# One package name a line, without versions and alternatives' bars.
depends_names=$(echo "$depends" | tr '|' ',' | tr ',' '\n' | sed 's/(.*//; s/[[:space:]]//g')
depends_on() {
    echo "$depends_names" | grep -q -x -F "$1"
}

# The window needs Qt Widgets; dpkg-shlibdeps finds it only in a binary that really links it.
depends_on libqt6widgets6 ||
    fail "Depends lists no libqt6widgets6 (dpkg-shlibdeps off, or radiosetup links no Qt Widgets)"

# Qt's own texts in Chinese come from Qt's translations, which no binary links.
recommends=$(field Recommends)
echo "Recommends: $recommends"
echo "$recommends" | tr ',' '\n' | sed 's/[[:space:]]//g' | grep -q -x -F qt6-translations-l10n ||
    fail "Recommends lists no qt6-translations-l10n (Qt's own texts would stay English)"

rm -rf "$out/root"
dpkg-deb -x "$deb" "$out/root" || fail "dpkg-deb cannot unpack $deb"

# The metainfo, as installed, finds the desktop entry it launches.
if command -v appstreamcli >/dev/null; then
    offline=--no-net
    appstreamcli validate --help 2>&1 | grep -q -- --no-net || offline=--nonet
    appstreamcli validate-tree "$offline" "$out/root" ||
        fail "appstreamcli validate-tree rejects the package"
else
    echo "NOTE: appstreamcli is not installed (appstream); the installed tree was not checked"
fi

# Every Qt library a packaged binary loads must come from a listed package.
if ! command -v readelf >/dev/null; then
    echo "NOTE: readelf is not installed (binutils); the binaries' Qt libraries were not checked"
    echo "OK: $deb"
    exit 0
fi
for program in usr/bin/radiosetup usr/bin/radiosim $modules; do
    libraries=$(readelf -d "$out/root/$program" |
                sed -n 's/.*(NEEDED).*\[\(libQt6[^]]*\)\].*/\1/p')
    for library in $libraries; do
        package=$(dpkg -S "*/$library" 2>/dev/null | head -n 1 | cut -d: -f1)
        [ -n "$package" ] || fail "no installed package holds $library, which $program needs"
        depends_on "$package" || fail "$program needs $library from $package; Depends lacks it"
        echo "$program: $library from $package"
    done
done
echo "OK: $deb"
