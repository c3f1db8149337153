#!/bin/sh
# Checks a desktop entry or an AppStream metainfo file: the entries the package relies on, then
# the file's validator.
#   validate.sh desktop  FILE
#   validate.sh metainfo FILE [VERSION]   VERSION: the release the file must list
# Exits 77 (the test is skipped) when the validator is not installed.
set -u
kind=$1
file=$2
version=${3:-}

fail() {
    echo "FAILED: $1"
    exit 1
}

skip() {
    echo "SKIPPED: $1 is not installed (apt-get install $2)"
    exit 77
}

case $kind in
desktop)
    # The menu entry the package promises, with captions in the three languages.
    for line in Exec=radiosetup Icon=io.github.radiosetup.RadioSetup Terminal=false \
                'Categories=Utility;Development;'; do
        grep -q -x -F "$line" "$file" || fail "$file lacks the line $line"
    done
    for key in Name GenericName Comment Keywords; do
        for lang in '' '[zh_CN]' '[zh_TW]'; do
            awk -v k="$key$lang=" 'index($0, k) == 1 && length($0) > length(k) { found = 1 }
                                   END { exit !found }' "$file" || fail "$file lacks $key$lang"
        done
    done
    command -v desktop-file-validate >/dev/null || skip desktop-file-validate desktop-file-utils
    output=$(desktop-file-validate "$file" 2>&1)
    status=$?
    [ -n "$output" ] && echo "$output"
    # Hints are advice (two main categories are wanted here); errors and warnings are not.
    if [ $status -ne 0 ] || echo "$output" | grep -q -E ': (error|warning): '; then
        fail "desktop-file-validate reports problems in $file"
    fi
    ;;
metainfo)
    # What software centres need and the validator only reports as advice.
    for needed in '<content_rating type="oars-1.1"' \
                  '<launchable type="desktop-id">io.github.radiosetup.RadioSetup.desktop<' \
                  '<binary>radiosetup</binary>' '<binary>radiosim</binary>' \
                  '<project_license>MIT</project_license>' \
                  ${version:+"<release version=\"$version\""}; do
        grep -q -F "$needed" "$file" || fail "$file lacks $needed"
    done
    command -v appstreamcli >/dev/null || skip appstreamcli appstream
    # The offline switch was spelt --nonet before AppStream 0.12.
    if appstreamcli validate --help 2>&1 | grep -q -- '--no-net'; then
        offline=--no-net
    else
        offline=--nonet
    fi
    # Errors and warnings fail (exit status 3); infos and pedantic notes pass.
    appstreamcli validate "$offline" --explain "$file" ||
        fail "appstreamcli validate $offline reports problems in $file"
    ;;
*)
    echo "usage: $0 desktop|metainfo FILE [VERSION]"
    exit 2
    ;;
esac
echo "OK: $file"
